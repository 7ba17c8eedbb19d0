// PendingMessage: one entry of the queue of records the publisher still has to
// send, stored in "pending_message" (at most one per `Id`). Every field is left
// out of the document while empty, so "do_not_retry" is stored only when true.
// A plain value.
#pragma once

#include <string>

#include "lib_util/record/record.h"
#include "lib_util/time/instant.h"

namespace entities {

struct PendingMessage {
  std::string Id;               // identifier of the subject to send (an alarm's EvtSourceId)
  std::string Type;             // kind of the subject, e.g. "alerts"
  lib_util::Instant TimeStamp;  // when the message was queued
  bool DoNotRetry = false;      // left out of the listing while set

  friend bool operator==(const PendingMessage&, const PendingMessage&) = default;
};

CTL_RECORD(PendingMessage,
           CTL_FIELD(Id, "id", "id", kOmitEmpty),
           CTL_FIELD(Type, "type", "type", kOmitEmpty),
           CTL_FIELD(TimeStamp, "time_stamp", "time_stamp", kOmitEmpty),
           CTL_FIELD(DoNotRetry, "do_not_retry", "do_not_retry", kOmitEmpty));

}  // namespace entities
