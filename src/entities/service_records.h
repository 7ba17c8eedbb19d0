// Records that travel through the service interfaces: an SMS of the modem
// (Message), the 4G connection status the publisher sends
// (CurrentConnectionStatus, fixed in its JSON form only) and the progress of a
// unit's relearning or recalculation (RecalReappProgression).
// Plain values; thread-safety as for any value.
#pragma once

#include <cstdint>
#include <string>

#include "lib_util/record/record.h"
#include "lib_util/time/instant.h"

namespace entities {

// An SMS held by the modem; keys are the field names (lower case in documents).
struct Message {
  int64_t Index = 0;  // its index in the modem's store
  std::string Content;
  std::string PhoneNumber;
  lib_util::Instant Timestamp;

  friend bool operator==(const Message&, const Message&) = default;
};

CTL_RECORD(Message,
           CTL_FIELD(Index, "", ""),
           CTL_FIELD(Content, "", ""),
           CTL_FIELD(PhoneNumber, "", ""),
           CTL_FIELD(Timestamp, "", ""));

// The 4G link as the 4G test reports it.
struct CurrentConnectionStatus {
  std::string IMSI;  // subscriber identity of the SIM
  std::string CCID;  // SIM card identifier
  int8_t Level = 0;  // signal level, 0-100
  bool Connected = false;
  std::string Message;

  friend bool operator==(const CurrentConnectionStatus&, const CurrentConnectionStatus&) = default;
};

CTL_RECORD(CurrentConnectionStatus,
           CTL_FIELD(IMSI, "", "imsi"),
           CTL_FIELD(CCID, "", "ccid"),
           CTL_FIELD(Level, "", "level"),
           CTL_FIELD(Connected, "", "connected"),
           CTL_FIELD(Message, "", "message"));

// Progress of a unit's relearning or recalculation.
struct RecalReappProgression {
  std::string UnitId;
  double Progression = 0;

  friend bool operator==(const RecalReappProgression&, const RecalReappProgression&) = default;
};

CTL_RECORD(RecalReappProgression,
           CTL_FIELD(UnitId, "unit_id", "unit_id", kOmitEmpty),
           CTL_FIELD(Progression, "progression", "progression", kOmitEmpty));

}  // namespace entities
