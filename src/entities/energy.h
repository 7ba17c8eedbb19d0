// ModuleEnergy: a three-phase energy meter, with how the engines of a unit
// are wired to its current inputs (EngineConnection) and the kinds of current
// sensor on a connection (PlierConst). BSON and JSON keys are equal; nothing is
// left out while empty; a mapping list never given an element is null.
//
// Plain values; thread-safety as for any value.
#pragma once

#include <cstdint>
#include <string>

#include "entities/device.h"
#include "lib_util/record/list.h"
#include "lib_util/record/record.h"

namespace entities {

// Kind of current sensor on a connection (the values of EngineConnection::Plier).
enum PlierConst : uint8_t {
  TC5A = 1,
  TC30A = 2,
  TC70A = 3,
  TC200A = 4,
  TC400A = 5,
  TSP = 6,
  TC100A = 7,
  TC1A = 8,
};

// How one engine of a unit is wired to the meter.
struct EngineConnection {
  std::string EngineId;                           // the engine's Id
  lib_util::record::List<std::string> TiMapping;  // current inputs by name: "T1", "T2", "T3"
  uint8_t Plier = 0;                              // a PlierConst value

  friend bool operator==(const EngineConnection&, const EngineConnection&) = default;
};

CTL_RECORD(EngineConnection,
           CTL_FIELD(EngineId, "engine_id", "engine_id"),
           CTL_FIELD(TiMapping, "ti_mapping", "ti_mapping"),
           CTL_FIELD(Plier, "plier", "plier"));

struct ModuleEnergy {
  entities::Device Device;
  lib_util::record::List<EngineConnection> EnginesMapping;
  uint8_t Connectors = 0;

  friend bool operator==(const ModuleEnergy&, const ModuleEnergy&) = default;
};

CTL_RECORD(ModuleEnergy,
           CTL_FIELD(Device, "", "", kInline),
           CTL_FIELD(EnginesMapping, "engines_mapping", "engines_mapping"),
           CTL_FIELD(Connectors, "connectors", "connectors"));

}  // namespace entities
