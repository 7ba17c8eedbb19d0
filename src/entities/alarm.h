// Alarm: one alarm of a monitored unit, stored in "alerts". An alarm is
// identified by its code and start instant; it is active while its end is the
// zero instant (then "end_time" is not stored). A plain value.
#pragma once

#include <cstdint>
#include <string>

#include "entities/events_id.h"
#include "lib_util/record/record.h"
#include "lib_util/time/instant.h"

namespace entities {

struct Alarm {
  std::string AckId;
  std::string Name;
  int64_t Code = 0;
  lib_util::Instant StartTime;
  lib_util::Instant EndTime;  // zero while the alarm is active
  std::string SourceId;
  std::string TargetId;  // the unit the alarm concerns
  std::string Message;
  EventId EvtSourceId;  // also the identifier of the alarm's pending message

  friend bool operator==(const Alarm&, const Alarm&) = default;
};

CTL_RECORD(Alarm,
           CTL_FIELD(AckId, "", "ack_id", kOmitJsonEmpty),
           CTL_FIELD(Name, "name", "name"),
           CTL_FIELD(Code, "code", "code"),
           CTL_FIELD(StartTime, "start_time", "start_time"),
           CTL_FIELD(EndTime, "end_time", "end_time", kOmitEmpty),
           CTL_FIELD(SourceId, "source_id", "source_id"),
           CTL_FIELD(TargetId, "target_id", "target_id"),
           CTL_FIELD(Message, "message", "message"),
           CTL_FIELD(EvtSourceId, "evt_source_id", "evt_source_id"));

}  // namespace entities
