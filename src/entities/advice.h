// Advice: one message of advice produced for a unit, stored in "advices".
// Advices are only inserted and deleted (by AdviceId), never updated.
// A plain value; thread-safety as for any value.
#pragma once

#include <string>

#include "lib_util/record/record.h"
#include "lib_util/time/instant.h"

namespace entities {

struct Advice {
  std::string AdviceType;         // kind of advice
  std::string AdviceId;           // identifier; deletions select by it
  lib_util::Instant GeneratedOn;  // when it was produced
  std::string UnitId;             // the unit it is about
  std::string Message;            // the advice text
  std::string Param1;             // one parameter of the message

  friend bool operator==(const Advice&, const Advice&) = default;
};

CTL_RECORD(Advice,
           CTL_FIELD(AdviceType, "advice_type", "advice_type"),
           CTL_FIELD(AdviceId, "advice_id", "advice_id"),
           CTL_FIELD(GeneratedOn, "generated_on", "generated_on"),
           CTL_FIELD(UnitId, "unit_id", "unit_id"),
           CTL_FIELD(Message, "message", "message"),
           CTL_FIELD(Param1, "param_1", "param_1", kOmitEmpty));

}  // namespace entities
