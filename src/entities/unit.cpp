#include "entities/unit.h"

#include "lib_util/log/logger.h"

namespace entities {

std::map<std::string, Advice> AdviceForUser;

bool UnitFlagsAndAlarms::HasDefaultAlarm(std::string_view deviceType) const {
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

template lib_util::Error lib_util::record::ToBson(const entities::Unit&, bson_t*);
template lib_util::Error lib_util::record::FromBson(const bson_t*, entities::Unit&);
template nlohmann::ordered_json lib_util::record::ToJson(const entities::Unit&);
template lib_util::Error lib_util::record::FromJson(const nlohmann::json&, entities::Unit&);
template std::string lib_util::record::ToText(const entities::Unit&, bool);
