// IDevice: one device of any kind. Holds, by value, exactly one of Device (a
// device of no more specific kind), ModuleMeasure, ModuleGPIO, ModuleEnergy or
// ControllerConfig, and tells which; or holds nothing. Lists of devices are
// lists of IDevice, each element holding its own kind.
//
// Its log text is that of the held record, "<nil>" when it holds nothing.
//
// A plain value; thread-safety as for any value.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <variant>

#include "entities/controller.h"
#include "entities/device.h"
#include "entities/energy.h"
#include "entities/gpio.h"
#include "entities/measure_module.h"
#include "lib_util/error.h"

namespace entities {

class IDevice {
 public:
  // What the value holds.
  enum class Kind { kNone, kDevice, kModuleMeasure, kModuleGPIO, kModuleEnergy, kControllerConfig };
  using Value = std::
      variant<std::monostate, Device, ModuleMeasure, ModuleGPIO, ModuleEnergy, ControllerConfig>;

  IDevice() = default;  // holds nothing
  IDevice(Device d) : v_(std::move(d)) {}
  IDevice(ModuleMeasure m) : v_(std::move(m)) {}
  IDevice(ModuleGPIO g) : v_(std::move(g)) {}
  IDevice(ModuleEnergy e) : v_(std::move(e)) {}
  IDevice(ControllerConfig c) : v_(std::move(c)) {}

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool IsNil() const { return kind() == Kind::kNone; }
  // The held record when it is a T, else null.
  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&v_);
  }
  template <class T>
  T* get_if() {
    return std::get_if<T>(&v_);
  }
  const Value& value() const { return v_; }

  friend bool operator==(const IDevice&, const IDevice&) = default;

 private:
  Value v_;
};

// The head of the held record; null when the value holds nothing.
const Device* HeadOf(const IDevice& d);

// Appends the held record's document keys to `out` (nothing when it holds
// nothing). Fails as lib_util::record::ToBson does.
lib_util::Error ToBson(const IDevice& d, bson_t* out);
// The held record's JSON form; null when it holds nothing.
nlohmann::ordered_json ToJson(const IDevice& d);

std::string LogText(const IDevice& d, bool plus);

}  // namespace entities
