// The device conversions: from a device document read as a generic map to a
// typed device (CreateFromMap), and from the kind-neutral IDevice to a typed
// record. None reports an error to its caller: a failed conversion gives an
// empty (or, for CreateFromMap, partly filled) record and a log line, and the
// caller tests the result itself, typically by the head's Type or Id.
//
// Stateless; safe from any thread.
#pragma once

#include <nlohmann/json.hpp>

#include "entities/device.h"
#include "entities/gpio.h"
#include "entities/idevice.h"
#include "entities/measure_module.h"

namespace uses_cases {

// The typed device of a device document given as a generic map (the JSON
// form of the document: instants as RFC 3339 text, milliseconds kept).
// Keys are matched against the records' JSON keys (equal to the document
// keys); "_id" and unknown keys are ignored; a value of the wrong type leaves
// that one field at zero and reading goes on. The kind is chosen by exact
// comparison of "type": "gpio" -> ModuleGPIO, "energy" -> ModuleEnergy,
// "measure" -> ModuleMeasure (a reading error is logged at error level, its
// text alone), anything else ("controller", "GPIO", empty, missing) -> Device.
entities::IDevice CreateFromMap(const nlohmann::json& inMap);
entities::IDevice CreateFromMap(const nlohmann::ordered_json& inMap);

// The head of any device. Holding nothing: logs at error level
// "Error in type convertion to Device <nil>" and gives an empty Device.
entities::Device IDeviceToDevice(const entities::IDevice& idevice);

// The held ModuleMeasure; for any other kind logs at debug level
// "Error in type convertion to ModuleMeasure" and gives an empty record.
entities::ModuleMeasure IDeviceToModuleMeasure(const entities::IDevice& idevice);

// Always logs at debug level "idevice:" and the value; then the held
// ModuleGPIO, or for any other kind logs at warning level
// "Error in type convertion to GPIO" and gives an empty record.
entities::ModuleGPIO IDeviceToModuleGpio(const entities::IDevice& idevice);

}  // namespace uses_cases
