// Equipment: the identity head of a unit (name, kind, identifier), and
// DeviceType, the kind text that units and devices share. Kinds are compared
// exactly, case included ("GPIO" is not "gpio").
//
// Plain values; thread-safety as for any value.
#pragma once

#include <string>
#include <string_view>

#include "lib_util/record/any.h"
#include "lib_util/record/record.h"

namespace entities {

// Kind of an equipment: one of the DEVICE_* values below.
using DeviceType = std::string;

inline constexpr std::string_view DEVICE_UNIT = "unit";              // every stored unit
inline constexpr std::string_view DEVICE_GPIO = "gpio";              // GPIO card
inline constexpr std::string_view DEVICE_MEASURE = "measure";        // measure card
inline constexpr std::string_view DEVICE_ENERGY = "energy";          // energy meter
inline constexpr std::string_view DEVICE_CONTROLLER = "controller";  // the controller's own record

struct Equipment {
  std::string Name;                  // display name
  entities::DeviceType Type;         // "unit" for every unit the store writes
  std::string Id;                    // key of the units collection
  lib_util::record::Any IEquipment;  // open extension slot; nothing fills it

  friend bool operator==(const Equipment&, const Equipment&) = default;
};

CTL_RECORD(Equipment,
           CTL_FIELD(Name, "name", "name"),
           CTL_FIELD(Type, "type", "type"),
           CTL_FIELD(Id, "id", "id"),
           CTL_FIELD(IEquipment, "", "-", kNotStored | kOmitJsonEmpty));

}  // namespace entities
