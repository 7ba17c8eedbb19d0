/*
 * Maps a device kind to the card fault flag it reads or clears, and checks that a unit has a name
 * and id. Unit forwards its card queries here, so both records answer from the same flags.
 */
#include "entities/unit.h"

#include "lib_util/log/logger.h"
#include "lib_util/record/internal/codec.h"

namespace entities {

std::map<std::string, Advice> AdviceForUser;

bool UnitFlagsAndAlarms::HasDefaultAlarm(std::string_view deviceType) const {
  // The match is exact and case-sensitive: "GPIO" gives false even while GpioDefault is set.
  if (deviceType == DEVICE_GPIO) return GpioDefault;
  if (deviceType == DEVICE_MEASURE) return MeasureDefault;
  return false;
}

void UnitFlagsAndAlarms::ClearDefaultAlarmFlag(std::string_view deviceType) {
  if (deviceType == DEVICE_GPIO) {
    GpioDefault = false;
  } else if (deviceType == DEVICE_MEASURE) {
    MeasureDefault = false;
  }
}

bool Unit::IsComplete() const {
  // Only emptiness is tested, so a name of one space passes.
  if (Equipment.Name.empty()) {
    lib_util::log::Info("The unit miss the name");
    return false;
  }
  if (Equipment.Id.empty()) {
    lib_util::log::Info("The unit miss the id");
    return false;
  }
  return true;
}

}  // namespace entities

// The encoding of each record of unit.h, compiled here once (see
// lib_util/record/record.h).
template struct lib_util::record::Codec<entities::TechnicalError>;
template struct lib_util::record::Codec<entities::UnitFlagsAndAlarms>;
template struct lib_util::record::Codec<entities::Maintenance>;
template struct lib_util::record::Codec<entities::Configs>;
template struct lib_util::record::Codec<entities::Engine>;
template struct lib_util::record::Codec<entities::DayLowLevelLimit>;
// Instantiating Unit does not explicitly instantiate the records it embeds, hence their own lines
// above.
template struct lib_util::record::Codec<entities::Unit>;
