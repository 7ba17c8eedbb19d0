// The pending-message queue: references to records the publisher still has to
// send to the remote server, in "pending_message".
#include "adapters/data_save/data_save_mongo.h"
#include "adapters/data_save/mongo/requests.h"
#include "lib_util/log/logger.h"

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
