// The grouped save of pending messages behind mongoCtx::SavePendingMessages,
// with the sending of each request as a parameter: mongoCtx sends with
// ExecuteBulk; a test may answer for the server (a reply cut short, a
// write-concern error, a lost connection) at a chosen request.
#pragma once

#include <functional>
#include <optional>

#include "adapters/data_save/mongo/bulk_write.h"
#include "entities/pending_message.h"
#include "lib_util/error.h"

namespace data_save {

// What one request of a group came back with.
struct GroupRequest {
  mongo::BulkReply reply;
  lib_util::Error err;        // empty when every operation was applied and acknowledged
  bool nothing_sent = false;  // the request failed before anything was sent
};
// Sends a bulk of at least one operation, once.
using GroupSender = std::function<GroupRequest(mongo::BulkWrite&)>;

// BulkWrite::Execute, as a GroupSender.
GroupRequest ExecuteBulk(mongo::BulkWrite& bulk);

// SavePendingMessages (persistence.h) on `coll`: ordered bulk replace-one
// upserts of up to 1000 messages per group, each request made by `send`. A
// message is answered saved only when a reply gives it as applied and
// acknowledged; every other one gets an error: the single save's refusal,
// its write error, the request's error (a lost connection, a write-concern
// error, a reply that names no message sent), or, once the server is
// unreachable, that error for the rest at once.
void SavePendingMessageGroups(const mongo::Collection& coll,
                              const std::function<std::optional<entities::PendingMessage>()>& next,
                              const std::function<void()>& before,
                              const std::function<void(const lib_util::Error&)>& done,
                              const GroupSender& send);

}  // namespace data_save
