/*
 * Builds typed devices from JSON documents and takes typed records back out of the kind-neutral
 * device. Creation reads the common head first, picks the record kind from its type, then reads
 * the same document again into that record. The conversions back return copies, so changing a
 * result leaves the source device as it was.
 */
#include "uses_cases/device_conversions.h"

#include "entities/energy.h"
#include "lib_util/log/logger.h"

namespace uses_cases {
namespace {

namespace log = lib_util::log;
namespace rec = lib_util::record;
using entities::Device;
using entities::IDevice;

// Reads the map into a record of the kind, then puts back the head read on
// its own; answers the reading error.
template <class Module, class J>
lib_util::Error ReadModule(const J& inMap, const Device& head, Module& out) {
  lib_util::Error err = rec::FromJson(inMap, out);
  // Runs whether or not the read failed, so the result carries the same head that chose its kind.
  out.Device = head;
  return err;
}

// A template because the two JSON classes, sorted and insertion-ordered, are distinct types; both
// public overloads share this one body.
template <class J>
IDevice CreateFromMapImpl(const J& inMap) {
  // A partial head is enough to go on: if the type could not be read, no kind matches and the
  // document ends up as a plain Device.
  Device head;
  lib_util::IgnoreError(rec::FromJson(inMap, head), "what could be read stays");

  if (head.Type == entities::DEVICE_GPIO) {
    entities::ModuleGPIO gpio;
    lib_util::IgnoreError(ReadModule(inMap, head, gpio), "what could be read stays");
    return IDevice(std::move(gpio));
  }
  if (head.Type == entities::DEVICE_ENERGY) {
    entities::ModuleEnergy energy;
    lib_util::IgnoreError(ReadModule(inMap, head, energy), "what could be read stays");
    return IDevice(std::move(energy));
  }
  if (head.Type == entities::DEVICE_MEASURE) {
    entities::ModuleMeasure measure;
    // The error is only logged; the measure is still returned with whatever fields were read.
    if (lib_util::Error err = ReadModule(inMap, head, measure)) log::Error(err.message());
    return IDevice(std::move(measure));
  }
  Device plain;
  lib_util::IgnoreError(rec::FromJson(inMap, plain), "what could be read stays");
  return IDevice(std::move(plain));
}

}  // namespace

IDevice CreateFromMap(const nlohmann::json& inMap) { return CreateFromMapImpl(inMap); }
IDevice CreateFromMap(const nlohmann::ordered_json& inMap) { return CreateFromMapImpl(inMap); }

Device IDeviceToDevice(const IDevice& idevice) {
  // The pointer is null when the device holds nothing, which leads to the log line and the empty
  // record.
  if (const Device* head = entities::HeadOf(idevice)) return *head;
  log::Error("Error in type convertion to Device ", idevice);
  return Device{};
}

entities::ModuleMeasure IDeviceToModuleMeasure(const IDevice& idevice) {
  if (const auto* m = idevice.get_if<entities::ModuleMeasure>()) return *m;
  log::Debug("Error in type convertion to ModuleMeasure");
  return entities::ModuleMeasure{};
}

entities::ModuleGPIO IDeviceToModuleGpio(const IDevice& idevice) {
  log::Debug("idevice:", idevice);
  if (const auto* g = idevice.get_if<entities::ModuleGPIO>()) return *g;
  log::Warn("Error in type convertion to GPIO");
  return entities::ModuleGPIO{};
}

}  // namespace uses_cases
