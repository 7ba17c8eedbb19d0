// The pending-message queue: references to records the publisher still has to
// send to the remote server, in "pending_message".
#include <algorithm>
#include <optional>
#include <string>
#include <tuple>

#include "adapters/data_save/data_save_mongo.h"
#include "adapters/data_save/mongo/bulk_write.h"
#include "adapters/data_save/mongo/requests.h"
#include "adapters/data_save/pending_message_groups.h"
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

// The document of a message, or why it is refused before any request (the
// caller logs the refusal).
lib_util::Result<BsonDoc> Prepare(const entities::PendingMessage& m) {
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

// One message of a group and what became of it. It is reported saved only
// when `applied` is set, which only a reply that gives it as applied and
// acknowledged does.
struct Queued {
  entities::PendingMessage message;
  BsonDoc doc;
  lib_util::Error refused;  // not sent: the single save's refusal
  lib_util::Error err;      // why it is not saved (a sent message's answer)
  bool applied = false;
  mongo::UpdateResult result;
};

// Sends the group's messages that are not refused as ordered bulk replace-one
// upserts and records each one's result or error. Once `unreachable` is set
// (here or by an earlier group) the rest fail with it at once.
void SendGroup(const mongo::Collection& coll,
               std::vector<Queued>& group,
               lib_util::Error& unreachable,
               const GroupSender& send) {
  std::vector<Queued*> to_send;
  for (auto& q : group) {
    if (!q.refused) to_send.push_back(&q);
  }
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
    GroupRequest sent = mongo::RetryIfNothingSent(
        [&] {
          end = to_send.size();
          add_refused = {};
          mongo::BulkWrite bulk(coll, /*ordered=*/true);
          for (size_t k = pos; k < end; ++k) {
            BsonDoc filter;
            filter.Text("id", to_send[k]->message.Id);
            if (auto refused = bulk.ReplaceOne(filter, to_send[k]->doc, /*upsert=*/true)) {
              add_refused = refused;
              end = k;
              break;
            }
          }
          return bulk.size() > 0 ? send(bulk) : GroupRequest{};
        },
        [](const GroupRequest& attempt) { return attempt.err && attempt.nothing_sent; });
    const size_t count = end - pos;
    const mongo::BulkReply& reply = sent.reply;

    // Ordered: everything before the first write error was applied, the one
    // it names was refused, the rest was not sent and goes again in the next
    // request. A request that failed otherwise (the connection, the server,
    // a reply that cannot be used) leaves every message it carried unsaved,
    // except after a write-concern error alone: all were applied, none
    // acknowledged.
    size_t applied = count;
    std::optional<size_t> failed_at;
    lib_util::Error request_err = sent.err;
    if (sent.err) {
      if (!reply.write_errors.empty()) {
        int64_t at = reply.write_errors.front().index;
        if (at >= 0 && static_cast<uint64_t>(at) < count) {
          failed_at = static_cast<size_t>(at);
          applied = *failed_at;
        } else {
          // An index of no message sent: nothing of the reply is known.
          applied = 0;
          request_err = lib_util::Error("the server's reply names operation " + std::to_string(at) +
                                        " of a bulk of " + std::to_string(count));
        }
      } else if (reply.write_concern_errors == 0) {
        applied = 0;
      }
    }
    // A write-concern error: what was applied is not acknowledged.
    lib_util::Error unacknowledged;
    if (reply.write_concern_errors > 0) {
      unacknowledged = reply.write_concern_error ? reply.write_concern_error : sent.err;
    }
    const auto& upserted = reply.upserted_ids;
    for (size_t k = 0; k < applied; ++k) {
      Queued& q = *to_send[pos + k];
      auto u = upserted.find(static_cast<int64_t>(k));
      if (u != upserted.end()) {
        q.result.UpsertedCount = 1;
        q.result.UpsertedID = u->second;
      } else {
        q.result.MatchedCount = q.result.ModifiedCount = 1;
      }
      if (unacknowledged) {
        q.err = unacknowledged;
      } else {
        q.applied = true;
      }
    }
    if (failed_at) {
      to_send[pos + *failed_at]->err = reply.write_errors.front().err;
      pos += *failed_at + 1;
      continue;
    }
    for (size_t k = applied; k < count; ++k) to_send[pos + k]->err = request_err;
    if (lib_util::IsUnreachable(request_err)) unreachable = request_err;
    if (!add_refused) {
      pos = end;
      continue;
    }
    to_send[end]->err = add_refused;
    pos = end + 1;
  }
}

}  // namespace

GroupRequest ExecuteBulk(mongo::BulkWrite& bulk) {
  GroupRequest r;
  std::tie(r.reply, r.err) = bulk.Execute();
  r.nothing_sent = bulk.NothingSent();
  return r;
}

void SavePendingMessageGroups(const mongo::Collection& coll,
                              const std::function<std::optional<entities::PendingMessage>()>& next,
                              const std::function<void()>& before,
                              const std::function<void(const lib_util::Error&)>& done,
                              const GroupSender& send) {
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
    if (sendable > 0) SendGroup(coll, group, unreachable, send);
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
      if (q.applied) {
        done({});
      } else {
        done(q.err ? q.err : lib_util::Error("pending message not acknowledged by the server"));
      }
    }
  }
}

void mongoCtx::SavePendingMessages(
    const std::function<std::optional<entities::PendingMessage>()>& next,
    const std::function<void()>& before,
    const std::function<void(const Error&)>& done) {
  auto entry = Client();
  SavePendingMessageGroups(PendingMessageMongo(entry), next, before, done, ExecuteBulk);
}

lib_util::ResultTuple<std::vector<entities::PendingMessage>, int64_t> mongoCtx::ListPendingMessage(
    const std::string& typeMessage) {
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
