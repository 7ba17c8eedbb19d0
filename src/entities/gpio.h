// ModuleGPIO: a GPIO card (digital inputs and relay outputs of the plant, one
// 4-20 mA input).
//
// The last known input and output states sit at the top level of the document
// (inline), each left out while false or zero; in the JSON form they are
// flattened and never left out. The assignments of physical inputs and
// outputs to roles are nested under "associated_input" and
// "associated_output" and always written. So a stored card carries the same
// key names twice: booleans at the top level, texts in the nested documents.
//
// Plain values; thread-safety as for any value.
#pragma once

#include <string>

#include "entities/device.h"
#include "lib_util/record/record.h"

namespace entities {

// Last known input states.
struct GpioInputData {
  bool InputCompressorState = false;
  bool InputHeatRecuperator = false;
  bool InputWateringCondenser = false;
  bool InputDefrost = false;
  double Input4_20 = 0;  // the 4-20 mA input

  friend bool operator==(const GpioInputData&, const GpioInputData&) = default;
};

CTL_RECORD(GpioInputData,
           CTL_FIELD(InputCompressorState,
                     "input_compressor_state",
                     "input_compressor_state",
                     kOmitBsonEmpty),
           CTL_FIELD(InputHeatRecuperator,
                     "input_heat_recuperator",
                     "input_heat_recuperator",
                     kOmitBsonEmpty),
           CTL_FIELD(InputWateringCondenser,
                     "input_watering_condenser",
                     "input_watering_condenser",
                     kOmitBsonEmpty),
           CTL_FIELD(InputDefrost, "input_defrost", "input_defrost", kOmitBsonEmpty),
           CTL_FIELD(Input4_20, "input_4_20", "input_4_20", kOmitBsonEmpty));

// Last known relay output states.
struct GpioOutputData {
  bool OutputAllAlarm = false;
  bool OutputSpare = false;
  bool OutputLowLevelAlarm = false;
  bool OutputTechnicalAlarm = false;

  friend bool operator==(const GpioOutputData&, const GpioOutputData&) = default;
};

CTL_RECORD(GpioOutputData,
           CTL_FIELD(OutputAllAlarm, "output_all_alarm", "output_all_alarm", kOmitBsonEmpty),
           CTL_FIELD(OutputSpare, "output_spare", "output_spare", kOmitBsonEmpty),
           CTL_FIELD(OutputLowLevelAlarm,
                     "output_low_level_alarm",
                     "output_low_level_alarm",
                     kOmitBsonEmpty),
           CTL_FIELD(OutputTechnicalAlarm,
                     "output_technical_alarm",
                     "output_technical_alarm",
                     kOmitBsonEmpty));

// Which physical input serves each input role.
struct AssociatedInput {
  std::string CompressorState;
  std::string HeatRecuperator;
  std::string WateringCondenser;
  std::string Defrost;

  friend bool operator==(const AssociatedInput&, const AssociatedInput&) = default;
};

CTL_RECORD(AssociatedInput,
           CTL_FIELD(CompressorState, "input_compressor_state", "input_compressor_state"),
           CTL_FIELD(HeatRecuperator, "input_heat_recuperator", "input_heat_recuperator"),
           CTL_FIELD(WateringCondenser, "input_watering_condenser", "input_watering_condenser"),
           CTL_FIELD(Defrost, "input_defrost", "input_defrost"));

// Which physical output serves each output role.
struct AssociatedOutput {
  std::string AllAlarm;
  std::string Spare;
  std::string LowLevelAlarm;
  std::string TechnicalAlarm;

  friend bool operator==(const AssociatedOutput&, const AssociatedOutput&) = default;
};

CTL_RECORD(AssociatedOutput,
           CTL_FIELD(AllAlarm, "output_all_alarm", "output_all_alarm"),
           CTL_FIELD(Spare, "output_spare", "output_spare"),
           CTL_FIELD(LowLevelAlarm, "output_low_level_alarm", "output_low_level_alarm"),
           CTL_FIELD(TechnicalAlarm, "output_technical_alarm", "output_technical_alarm"));

struct ModuleGPIO {
  entities::Device Device;
  entities::GpioInputData GpioInputData;
  entities::GpioOutputData GpioOutputData;
  entities::AssociatedInput AssociatedInput;
  entities::AssociatedOutput AssociatedOutput;

  friend bool operator==(const ModuleGPIO&, const ModuleGPIO&) = default;
};

CTL_RECORD(ModuleGPIO,
           CTL_FIELD(Device, "", "", kInline),
           CTL_FIELD(GpioInputData, "", "", kInline),
           CTL_FIELD(GpioOutputData, "", "", kInline),
           CTL_FIELD(AssociatedInput, "associated_input", "associated_input"),
           CTL_FIELD(AssociatedOutput, "associated_output", "associated_output"));

}  // namespace entities
