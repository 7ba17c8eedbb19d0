// The pending-message queue: references to records the publisher still has to
// send to the remote server, in "pending_message".
#include "adapters/data_save/data_save_mongo.h"
#include "adapters/data_save/mongo/requests.h"
#include "lib_util/log/logger.h"

#include <algorithm>
#include <map>
#include <tuple>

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

// The document of a message, or why it is refused before any request (the
// caller logs the refusal).
std::pair<BsonDoc, lib_util::Error> Prepare(const entities::PendingMessage& m) {
  if (m.Id.empty()) return {BsonDoc(), lib_util::Error("trying to save an empty pending message")};
  return mongo::ToDoc(m);
}

}  // namespace

lib_util::Error mongoCtx::SavePendingMessage(const entities::PendingMessage& pMessage) {
  log::Debugf("Save Pending Message :%v", pMessage);
  auto [doc, refused] = Prepare(pMessage);
  if (refused) {
    log::Error(refused.message());
    return refused;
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

// One message of a group and what became of it.
struct Queued {
  entities::PendingMessage message;
  BsonDoc doc;
  lib_util::Error refused;  // not sent: the single save's refusal
  lib_util::Error err;      // the answer of a sent message
  mongo::UpdateResult result;
};

// Sends the group's messages that are not refused as ordered bulk replace-one
// upserts and records each one's result. Once `unreachable` is set (here or
// by an earlier group) the rest fail with it at once.
void SendGroup(const mongo::Collection& coll, std::vector<Queued>& group,
               lib_util::Error& unreachable) {
  std::vector<Queued*> to_send;
  for (auto& q : group) {
    if (!q.refused) to_send.push_back(&q);
  }
  BsonDoc upsert;
  upsert.Bool("upsert", true);
  BsonDoc bulk_opts;
  bulk_opts.Bool("ordered", true);
  size_t pos = 0;
  while (pos < to_send.size()) {
    if (unreachable) {
      for (size_t k = pos; k < to_send.size(); ++k) to_send[k]->err = unreachable;
      return;
    }
    // A replace the driver refuses to add ends the request before it, so the
    // reply's indexes stay those of the messages sent; it gets the driver's
    // error and the next request starts after it.
    size_t end = to_send.size();
    lib_util::Error add_refused;
    BsonDoc reply;
    bson_error_t err;
    bool ok = mongo::SendOnce([&] {
      reply = BsonDoc();
      end = to_send.size();
      add_refused = {};
      mongoc_bulk_operation_t* bulk =
          mongoc_collection_create_bulk_operation_with_opts(coll.get(), bulk_opts.view());
      for (size_t k = pos; k < end; ++k) {
        BsonDoc filter;
        filter.Text("id", to_send[k]->message.Id);
        bson_error_t add_err;
        if (filter.error() ||
            !mongoc_bulk_operation_replace_one_with_opts(bulk, filter.view(),
                                                         to_send[k]->doc.view(), upsert.view(),
                                                         &add_err)) {
          add_refused = filter.error() ? filter.error() : mongo::ToError(add_err);
          end = k;
          break;
        }
      }
      bool sent = true;
      if (end > pos) sent = mongoc_bulk_operation_execute(bulk, reply.get(), &err) != 0;
      mongoc_bulk_operation_destroy(bulk);
      return sent;
    }, &err);

    // Ordered: everything before the first write error was applied, the rest
    // was not sent and goes again in the next request.
    auto [failed_at, write_err] = ok ? std::pair<int64_t, lib_util::Error>{-1, {}}
                                     : FirstWriteError(reply);
    if (!ok && failed_at < 0) {
      lib_util::Error request_err = coll.ToError(err);
      if (lib_util::IsUnreachable(request_err)) unreachable = request_err;
      for (size_t k = pos; k < end; ++k) to_send[k]->err = request_err;
      return;
    }
    size_t applied = failed_at >= 0 ? static_cast<size_t>(failed_at) : end - pos;
    auto upserted = Upserted(reply);
    for (size_t k = 0; k < applied; ++k) {
      mongo::UpdateResult& r = to_send[pos + k]->result;
      auto u = upserted.find(static_cast<int64_t>(k));
      if (u != upserted.end()) {
        r.UpsertedCount = 1;
        r.UpsertedID = u->second;
      } else {
        r.MatchedCount = r.ModifiedCount = 1;
      }
    }
    if (failed_at >= 0) {
      to_send[pos + applied]->err = write_err;
      pos += applied + 1;
      continue;
    }
    if (!add_refused) return;
    to_send[end]->err = add_refused;
    pos = end + 1;
  }
}

}  // namespace

void mongoCtx::SavePendingMessages(
    const std::function<std::optional<entities::PendingMessage>()>& next,
    const std::function<void()>& before, const std::function<void(const Error&)>& done) {
  auto entry = Client();
  auto coll = PendingMessageMongo(entry);
  lib_util::Error unreachable;
  bool more = true;
  while (more) {
    std::vector<Queued> group;
    size_t sendable = 0;
    while (sendable < kSaveBatch) {
      auto m = next();
      if (!m) {
        more = false;
        break;
      }
      Queued q;
      q.message = std::move(*m);
      std::tie(q.doc, q.refused) = Prepare(q.message);
      if (!q.refused) ++sendable;
      group.push_back(std::move(q));
    }
    if (sendable > 0) SendGroup(coll, group, unreachable);
    // The lines of each message as the single save writes them, between the
    // caller's, message by message.
    for (const auto& q : group) {
      before();
      log::Debugf("Save Pending Message :%v", q.message);
      if (q.refused) {
        log::Error(q.refused.message());
        done(q.refused);
        continue;
      }
      log::Debugf("%v", q.result);
      done(q.err);
    }
  }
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
