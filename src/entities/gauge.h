// GaugeOffset: the two calibration offsets of a strain gauge (no load, 2 kg
// reference weight), as the two-point calibration obtains them; part of a
// measure card and of a gauge calibration.
// GaugeCalibre: the calibration of one strain gauge, one document per gauge in
// the gauge list. Its dates are left out of the document while zero.
// Plain values; thread-safety as for any value.
#pragma once

#include <string>

#include "lib_util/record/record.h"
#include "lib_util/time/instant.h"

namespace entities {

struct GaugeOffset {
  double Offset0kg = 0;  // reading with no load
  double Offset2kg = 0;  // reading with the 2 kg reference weight

  friend bool operator==(const GaugeOffset&, const GaugeOffset&) = default;
};

CTL_RECORD(GaugeOffset,
           CTL_FIELD(Offset0kg, "offset_0_kg", "offset_0_kg"),
           CTL_FIELD(Offset2kg, "offset_2_kg", "offset_2_kg"));

struct GaugeCalibre {
  std::string ID;  // the gauge's identifier
  GaugeOffset Offset;
  lib_util::Instant LastUpdateDate;
  lib_util::Instant LastActivityDate;

  friend bool operator==(const GaugeCalibre&, const GaugeCalibre&) = default;
};

CTL_RECORD(GaugeCalibre,
           CTL_FIELD(ID, "id", "id"),
           CTL_FIELD(Offset, "offset", "offset"),
           CTL_FIELD(LastUpdateDate, "last_update_date", "last_update_date", kOmitEmpty),
           CTL_FIELD(LastActivityDate, "last_activity_date", "last_activity_date", kOmitEmpty));

}  // namespace entities
