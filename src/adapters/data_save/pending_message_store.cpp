// The pending-message queue: references to records the publisher still has to
// send to the remote server, in "pending_message".
#include "adapters/data_save/data_save_mongo.h"
#include "adapters/data_save/mongo/requests.h"
#include "lib_util/log/logger.h"

#include <algorithm>
#include <map>

namespace data_save {

namespace log = lib_util::log;
using mongo::BsonDoc;

namespace {
constexpr int32_t kPendingListLimit = 10000;

BsonDoc NotFlagged() {
  BsonDoc ne;
  ne.Bool("$ne", true);
  return ne;
}
}  // namespace

lib_util::Error mongoCtx::SavePendingMessage(const entities::PendingMessage& pMessage) {
  log::Debugf("Save Pending Message :%v", pMessage);
  if (pMessage.Id.empty()) {
    lib_util::Error err("trying to save an empty pending message");
    log::Error(err.message());
    return err;
  }
  auto [doc, encode_err] = mongo::ToDoc(pMessage);
  if (encode_err) {
    log::Error(encode_err.message());
    return encode_err;
  }
  auto entry = Client();
  BsonDoc filter;
  filter.Text("id", pMessage.Id);
  auto [result, err] = mongo::ReplaceOne(PendingMessageMongo(entry), filter, doc, true);
  log::Debugf("%v", result);
  return err;
}

namespace {

constexpr size_t kSaveBatch = 1000;

// The first write error of a bulk reply: its index in the batch and the error
// the single request would have answered.
std::pair<int64_t, lib_util::Error> FirstWriteError(const BsonDoc& reply) {
  bson_iter_t it, arr, item;
  if (!bson_iter_init_find(&it, reply.view(), "writeErrors") || !BSON_ITER_HOLDS_ARRAY(&it) ||
      !bson_iter_recurse(&it, &arr) || !bson_iter_next(&arr) || !BSON_ITER_HOLDS_DOCUMENT(&arr)) {
    return {-1, {}};
  }
  int64_t index = -1;
  int code = 0;
  std::string message;
  bson_iter_recurse(&arr, &item);
  while (bson_iter_next(&item)) {
    std::string key = bson_iter_key(&item);
    if (key == "index") index = bson_iter_as_int64(&item);
    if (key == "code") code = static_cast<int>(bson_iter_as_int64(&item));
    if (key == "errmsg" && BSON_ITER_HOLDS_UTF8(&item)) message = bson_iter_utf8(&item, nullptr);
  }
  return {index, lib_util::Error(message, lib_util::Error::kServer, code)};
}

// Index in the batch -> relaxed JSON of the upserted _id.
std::map<int64_t, std::string> Upserted(const BsonDoc& reply) {
  std::map<int64_t, std::string> out;
  bson_iter_t it, arr, item;
  if (!bson_iter_init_find(&it, reply.view(), "upserted") || !BSON_ITER_HOLDS_ARRAY(&it) ||
      !bson_iter_recurse(&it, &arr)) {
    return out;
  }
  while (bson_iter_next(&arr)) {
    if (!BSON_ITER_HOLDS_DOCUMENT(&arr)) continue;
    int64_t index = -1;
    std::string id;
    bson_iter_recurse(&arr, &item);
    while (bson_iter_next(&item)) {
      std::string key = bson_iter_key(&item);
      if (key == "index") index = bson_iter_as_int64(&item);
      if (key == "_id") id = mongo::ValueJson(&item);
    }
    out[index] = id;
  }
  return out;
}

}  // namespace

std::vector<lib_util::Error> mongoCtx::SavePendingMessages(
    const std::vector<entities::PendingMessage>& messages) {
  std::vector<lib_util::Error> errors(messages.size());
  // Checked and encoded first, in order, with the single save's log lines.
  std::vector<size_t> to_send;
  std::vector<BsonDoc> docs(messages.size());
  for (size_t i = 0; i < messages.size(); ++i) {
    const auto& m = messages[i];
    log::Debugf("Save Pending Message :%v", m);
    if (m.Id.empty()) {
      errors[i] = lib_util::Error("trying to save an empty pending message");
      log::Error(errors[i].message());
      continue;
    }
    auto [doc, encode_err] = mongo::ToDoc(m);
    if (encode_err) {
      errors[i] = encode_err;
      log::Error(encode_err.message());
      continue;
    }
    docs[i] = std::move(doc);
    to_send.push_back(i);
  }

  auto entry = Client();
  auto coll = PendingMessageMongo(entry);
  BsonDoc upsert;
  upsert.Bool("upsert", true);
  size_t pos = 0;
  while (pos < to_send.size()) {
    size_t end = std::min(to_send.size(), pos + kSaveBatch);
    BsonDoc bulk_opts;
    bulk_opts.Bool("ordered", true);
    mongoc_bulk_operation_t* bulk =
        mongoc_collection_create_bulk_operation_with_opts(coll.get(), bulk_opts.view());
    for (size_t k = pos; k < end; ++k) {
      BsonDoc filter;
      filter.Text("id", messages[to_send[k]].Id);
      bson_error_t add_err;
      mongoc_bulk_operation_replace_one_with_opts(bulk, filter.view(), docs[to_send[k]].view(),
                                                  upsert.view(), &add_err);
    }
    BsonDoc reply;
    bson_error_t err;
    bool ok = mongoc_bulk_operation_execute(bulk, reply.get(), &err) != 0;
    mongoc_bulk_operation_destroy(bulk);

    // Ordered: everything before the first write error was applied, the rest
    // of the batch was not sent and goes again in the next request.
    auto [failed_at, write_err] = ok ? std::pair<int64_t, lib_util::Error>{-1, {}}
                                     : FirstWriteError(reply);
    size_t applied = end - pos;
    if (!ok && failed_at < 0) {
      lib_util::Error batch_err = mongo::ToError(err);
      bool unreachable = mongo::IsUnreachable(batch_err);
      size_t stop = unreachable ? to_send.size() : end;
      for (size_t k = pos; k < stop; ++k) {
        errors[to_send[k]] = batch_err;
        log::Debugf("%v", mongo::UpdateResult{});
      }
      pos = stop;
      continue;
    }
    if (failed_at >= 0) applied = static_cast<size_t>(failed_at);
    auto upserted = Upserted(reply);
    for (size_t k = 0; k < applied; ++k) {
      mongo::UpdateResult r;
      auto u = upserted.find(static_cast<int64_t>(k));
      if (u != upserted.end()) {
        r.UpsertedCount = 1;
        r.UpsertedID = u->second;
      } else {
        r.MatchedCount = r.ModifiedCount = 1;
      }
      log::Debugf("%v", r);
    }
    if (failed_at >= 0) {
      errors[to_send[pos + applied]] = write_err;
      log::Debugf("%v", mongo::UpdateResult{});
      pos += applied + 1;
    } else {
      pos = end;
    }
  }
  return errors;
}

std::tuple<std::vector<entities::PendingMessage>, int64_t, lib_util::Error>
mongoCtx::ListPendingMessage(const std::string& typeMessage) {
  log::Debug("List Pending Message (limited)");
  auto entry = Client();
  auto coll = PendingMessageMongo(entry);

  BsonDoc filter;
  filter.Text("type", typeMessage).Doc("do_not_retry", NotFlagged());
  BsonDoc opts;
  opts.Int32("limit", kPendingListLimit);
  mongo::FindCursor cursor(coll, filter, &opts);
  if (cursor.find_error()) {
    log::Warn("error in list pending message:", cursor.find_error());
  }

  BsonDoc count_filter;
  count_filter.Text("type", typeMessage);
  auto [count, count_err] = mongo::CountDocuments(coll, count_filter);
  if (count_err) {
    log::Warn("error in list pending message count:", count_err);
    count = 0;
  }

  if (cursor.find_error()) return {{}, count, cursor.find_error()};
  auto [list, read_err] = cursor.ReadAll<entities::PendingMessage>();
  if (read_err) log::Warn(read_err);
  return {std::move(list), count, read_err};
}

lib_util::Error mongoCtx::DeletePendingMessage(const std::string& id,
                                               const std::string& typeMessage) {
  log::Warn("Delete Pending Message: ", id, typeMessage);
  auto entry = Client();
  BsonDoc filter;
  filter.Text("id", id).Text("type", typeMessage);
  auto [result, err] = mongo::DeleteOne(PendingMessageMongo(entry), filter);
  log::Warn("After deleting:");
  log::Warnf("%v", result);
  return err;
}

lib_util::Error mongoCtx::RemoveDoNotRetryFlag() {
  auto entry = Client();
  BsonDoc filter;
  filter.Bool("do_not_retry", true);
  BsonDoc unset_fields;
  unset_fields.Int32("do_not_retry", 1);
  BsonDoc update;
  update.Doc("$unset", unset_fields);
  return mongo::UpdateMany(PendingMessageMongo(entry), filter, update).second;
}

int64_t mongoCtx::CountPendindMessages(bool onlyDoNotRetry) {
  auto entry = Client();
  BsonDoc filter;
  if (onlyDoNotRetry) {
    filter.Bool("do_not_retry", true);
  } else {
    filter.Doc("do_not_retry", NotFlagged());
  }
  auto [count, err] = mongo::CountDocuments(PendingMessageMongo(entry), filter);
  return err ? 0 : count;
}

}  // namespace data_save
