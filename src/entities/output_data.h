// Measurement records of a unit: instantaneous data (OutputDataUnit, stored
// in "output_data_unit") and averaged data (AverageOutputDataUnit, in
// "average_output_data_unit"), both built on the common body BaseOutputData,
// with the energy readings of the unit's engines (EnergyMeasure, Phase).
//
// A measured value of exactly 0 is not stored (it reads back as 0); Flag,
// LowLevelLimit and Energy always are. This library stores and returns the
// records unchanged. Plain values; thread-safety as for any value.
#pragma once

#include <cstdint>
#include <string>

#include "lib_util/record/record.h"
#include "lib_util/time/instant.h"

namespace entities {

// The values of one phase of an energy meter.
struct Phase {
  double PowerActive = 0;
  double PowerReactive = 0;
  double Intensity = 0;
  double Voltage = 0;
  double CosPhis = 0;  // stored as "cos_phis", "cos_phi" in JSON
  double Frequency = 0;
  double PowerFactor = 0;
  double EnergyActive = 0;
  double EnergyReactivePositive = 0;
  double EnergyReactiveNegative = 0;

  friend bool operator==(const Phase&, const Phase&) = default;
};

CTL_RECORD(
    Phase,
    CTL_FIELD(PowerActive, "power_active", "power_active"),
    CTL_FIELD(PowerReactive, "power_reactive", "power_reactive"),
    CTL_FIELD(Intensity, "intensity", "intensity"),
    CTL_FIELD(Voltage, "voltage", "voltage"),
    CTL_FIELD(CosPhis, "cos_phis", "cos_phi"),
    CTL_FIELD(Frequency, "frequency", "frequency"),
    CTL_FIELD(PowerFactor, "power_factor", "power_factor"),
    CTL_FIELD(EnergyActive, "energy_active", "energy_active"),
    CTL_FIELD(EnergyReactivePositive, "energy_reactive_positive", "energy_reactive_positive"),
    CTL_FIELD(EnergyReactiveNegative, "energy_reactive_negative", "energy_reactive_negative"));

// The energy reading of one engine.
struct EnergyMeasure {
  std::string EngineId;  // the engine's Id in its unit
  double Power = 0;
  double Energy = 0;
  double Intensity = 0;
  lib_util::record::List<Phase> Phases;  // one per measured phase
  double Cop = 0;                        // coefficient of performance

  friend bool operator==(const EnergyMeasure&, const EnergyMeasure&) = default;
};

CTL_RECORD(EnergyMeasure,
           CTL_FIELD(EngineId, "engine_id", "engine_id"),
           CTL_FIELD(Power, "power", "power"),
           CTL_FIELD(Energy, "energy", "energy"),
           CTL_FIELD(Intensity, "intensity", "intensity"),
           CTL_FIELD(Phases, "phases", "phases"),
           CTL_FIELD(Cop, "cop", "cop"));

// The body both measurement records share; DateTime is the time axis of every
// measurement query.
struct BaseOutputData {
  lib_util::Instant DateTime;
  std::string Id;  // identifier of the record, apart from the database's own
  std::string UnitId;
  double TankWeight = 0;
  double AverageReference = 0;
  double InputTemp = 0;
  double OutputTemp = 0;
  double SuctionTemp = 0;
  double ExternalTemp = 0;
  double DischargeTemp = 0;
  double Lp = 0;  // low pressure
  double Hp = 0;  // high pressure
  double HpGas = 0;
  double HpTemp = 0;
  double LpTemp = 0;
  double DischargeTempIsentropic = 0;
  double CalculatedCondenserRate = 0;
  bool Flag = false;
  double LowLevelLimit = 0;
  lib_util::record::List<EnergyMeasure> Energy;  // one per metered engine

  friend bool operator==(const BaseOutputData&, const BaseOutputData&) = default;
};

CTL_RECORD(BaseOutputData,
           CTL_FIELD(DateTime, "date_time", "date_time"),
           CTL_FIELD(Id, "id", "id", kOmitBsonEmpty),
           CTL_FIELD(UnitId, "unit_id", "unit_id"),
           CTL_FIELD(TankWeight, "tank_weight", "tank_weight", kOmitBsonEmpty),
           CTL_FIELD(AverageReference, "average_reference", "average_reference", kOmitBsonEmpty),
           CTL_FIELD(InputTemp, "input_temp", "input_temp", kOmitBsonEmpty),
           CTL_FIELD(OutputTemp, "output_temp", "output_temp", kOmitBsonEmpty),
           CTL_FIELD(SuctionTemp, "suction_temp", "suction_temp", kOmitBsonEmpty),
           CTL_FIELD(ExternalTemp, "external_temp", "external_temp", kOmitBsonEmpty),
           CTL_FIELD(DischargeTemp, "discharge_temp", "discharge_temp", kOmitBsonEmpty),
           CTL_FIELD(Lp, "lp", "lp", kOmitBsonEmpty),
           CTL_FIELD(Hp, "hp", "hp", kOmitBsonEmpty),
           CTL_FIELD(HpGas, "hp_gas", "hp_gas", kOmitBsonEmpty),
           CTL_FIELD(HpTemp, "hp_temp", "hp_temp", kOmitBsonEmpty),
           CTL_FIELD(LpTemp, "lp_temp", "lp_temp", kOmitBsonEmpty),
           CTL_FIELD(DischargeTempIsentropic,
                     "discharge_temp_isentropic",
                     "discharge_temp_isentropic",
                     kOmitBsonEmpty),
           CTL_FIELD(CalculatedCondenserRate,
                     "calculated_condenser_rate",
                     "calculated_condenser_rate",
                     kOmitBsonEmpty),
           CTL_FIELD(Flag, "flag", "flag"),
           CTL_FIELD(LowLevelLimit, "low_level_limit", "low_level_limit"),
           CTL_FIELD(Energy, "energy", "energy"));

// One acquisition of a unit's values.
struct OutputDataUnit {
  entities::BaseOutputData BaseOutputData;
  double TankWeightGross = 0;
  double CompressorCumulativePower = 0;
  double HpGasTemp = 0;
  bool CompressorState = false;  // digital input
  uint32_t LowLevelDelay = 0;
  double LiquidHeightMm = 0;  // liquid height in millimetres
  std::string Description;
  std::string Reference;
  bool HeatRecuperator = false;    // digital input
  bool Defrost = false;            // digital input
  bool WateringCondenser = false;  // digital input
  double UnwatchedWeight = 0;
  double AverageHeight = 0;
  double LowHeight = 0;
  double Density = 0;
  double TotalCop = 0;
  double TotalPower = 0;
  bool FlashGazState = false;
  uint64_t GazinLiquidPercent = 0;  // above the int64 range it cannot be stored

  friend bool operator==(const OutputDataUnit&, const OutputDataUnit&) = default;
};

CTL_RECORD(OutputDataUnit,
           CTL_FIELD(BaseOutputData, "", "", kInline),
           CTL_FIELD(TankWeightGross, "tank_weight_gross", "tank_weight_gross"),
           CTL_FIELD(CompressorCumulativePower,
                     "compressor_cumulative_power",
                     "compressor_cumulative_power"),
           CTL_FIELD(HpGasTemp, "hp_gas_temp", "hp_gas_temp"),
           CTL_FIELD(CompressorState, "compressor_state", "compressor_state"),
           CTL_FIELD(LowLevelDelay, "low_level_delay", "low_level_delay"),
           CTL_FIELD(LiquidHeightMm, "liquid_height_mm", "liquid_height_mm"),
           CTL_FIELD(Description, "description", "description"),
           CTL_FIELD(Reference, "reference", "reference"),
           CTL_FIELD(HeatRecuperator, "heat_recuperator", "heat_recuperator"),
           CTL_FIELD(Defrost, "defrost", "defrost"),
           CTL_FIELD(WateringCondenser, "watering_condenser", "watering_condenser"),
           CTL_FIELD(UnwatchedWeight, "unwatched_weight", "unwatched_weight"),
           CTL_FIELD(AverageHeight, "average_height", "average_height"),
           CTL_FIELD(LowHeight, "low_height", "low_height"),
           CTL_FIELD(Density, "density", "density"),
           CTL_FIELD(TotalCop, "total_cop", "total_cop"),
           CTL_FIELD(TotalPower, "total_power", "total_power"),
           CTL_FIELD(FlashGazState, "flash_gaz_state", "flash_gaz_state", kOmitBsonEmpty),
           CTL_FIELD(GazinLiquidPercent,
                     "gaz_in_liquid_percent",
                     "gaz_in_liquid_percent",
                     kOmitBsonEmpty));

// The average of a unit's values over one period.
struct AverageOutputDataUnit {
  entities::BaseOutputData BaseOutputData;
  uint16_t NumberSamples = 0;  // samples the average covers
  double OldSlope3days = 0;
  uint8_t RelearningPeriod = 0;
  double AddedCharge = 0;
  double Statistics3daysLimit = 0;

  friend bool operator==(const AverageOutputDataUnit&, const AverageOutputDataUnit&) = default;
};

CTL_RECORD(AverageOutputDataUnit,
           CTL_FIELD(BaseOutputData, "", "", kInline),
           CTL_FIELD(NumberSamples, "number_samples", "number_samples", kOmitBsonEmpty),
           CTL_FIELD(OldSlope3days, "old_slope_3_days", "old_slope_3_days", kOmitBsonEmpty),
           CTL_FIELD(RelearningPeriod, "relearning_period", "relearning_period", kOmitBsonEmpty),
           CTL_FIELD(AddedCharge, "added_charge", "added_charge", kOmitBsonEmpty),
           CTL_FIELD(Statistics3daysLimit, "statistics_3_days_limit", "statistics_3_days_limit"));

}  // namespace entities
