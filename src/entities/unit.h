// Unit: one refrigeration plant the controller monitors, stored one document
// per unit in "equipments": its identity head, live state and alarm flags,
// maintenance data, level-analysis parameters and plant configuration.
//
// The flags record answers which sensor or card of the unit is in fault; the
// unit offers the same queries on its embedded flags. IsComplete is the check
// the unit store makes before every save.
//
// Plain values; thread-safety as for any value. AdviceForUser is a
// process-wide table that nothing in this library reads or fills.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "entities/advice.h"
#include "entities/equipment.h"
#include "lib_util/record/record.h"
#include "lib_util/time/instant.h"

namespace entities {

// Main state of a unit: one of the UNIT_STATE_* values below.
using UnitState = std::string;

inline constexpr std::string_view UNIT_STATE_OK = "ok";
inline constexpr std::string_view UNIT_STATE_TECHNICAL_ALARM = "technical_alarm";
inline constexpr std::string_view UNIT_STATE_STATISTICAL_ALARM = "statistical_alarm";
inline constexpr std::string_view UNIT_STATE_LOW_LEVEL_ALARM = "low_level_alarm";
inline constexpr std::string_view UNIT_STATE_RELEARNING = "relearning";
inline constexpr std::string_view UNIT_STATE_RECALCULATION = "recalculation";

// Free texts of the plant configuration; nothing here tests their values.
using UnitType = std::string;
using ColumnType = std::string;
using CompressorType = std::string;
using CondenserType = std::string;
using EngineMode = std::string;
using EngineType = std::string;

// The most units one controller monitors.
inline constexpr int MAX_NB_UNIT = 4;
inline constexpr int TareLiquid = 80;

// Advices for the user by text key; empty at start.
extern std::map<std::string, Advice> AdviceForUser;

// Which sensor of a unit is in fault (true while it is).
struct TechnicalError {
  bool GaugeError = false;  // the strain gauge that weighs the tank
  bool Hp = false;
  bool Lp = false;
  bool HpGas = false;
  bool InputTemp = false;
  bool OutputTemp = false;
  bool DischargeTemp = false;
  bool SuctionTemp = false;
  bool ExternalTemp = false;

  friend bool operator==(const TechnicalError&, const TechnicalError&) = default;
};

CTL_RECORD(TechnicalError,
           CTL_FIELD(GaugeError, "gauge_error", "gauge_error"),
           CTL_FIELD(Hp, "hp", "hp"),
           CTL_FIELD(Lp, "lp", "lp"),
           CTL_FIELD(HpGas, "hp_gas", "hp_gas"),
           CTL_FIELD(InputTemp, "input_temp", "input_temp"),
           CTL_FIELD(OutputTemp, "output_temp", "output_temp"),
           CTL_FIELD(DischargeTemp, "discharge_temp", "discharge_temp"),
           CTL_FIELD(SuctionTemp, "suction_temp", "suction_temp"),
           CTL_FIELD(ExternalTemp, "external_temp", "external_temp"));

// The live state of a unit. Most alarm flags are stored only while set; in
// JSON a field without a JSON key of its own goes under its field name and is
// always written.
struct UnitFlagsAndAlarms {
  bool LowLevel = false;  // low-level alarm active
  lib_util::Instant LowLevelPreviousTime;
  double LowLevelNbSeconds = 0;
  bool LowLevelLast = false;
  lib_util::Instant LowLevelTime;
  bool Statistic3Days = false;  // three-day statistical alarm active
  double Statistic3daysCalculated = 0;
  lib_util::Instant Statistic3DaysTime;
  bool TechnicalAlarm = false;
  lib_util::Instant TechnicalTime;
  bool TechnicalRelay = false;
  entities::TechnicalError TechnicalError;
  bool GpioDefault = false;     // the unit's GPIO card is in fault
  bool MeasureDefault = false;  // the unit's measure card is in fault
  entities::UnitState UnitState;
  lib_util::record::List<entities::UnitState> SimultaneousUnitState;  // every state at once
  bool RecalculationInProgress = false;
  int8_t RecalculationCountdown = 0;
  bool RelearningInProgress = false;
  double OldSlope = 0;
  double AverageReference = 0;
  int64_t LastErrorType = 0;
  bool OtherError = false;
  bool LevelRelay = false;
  int64_t Progression = 0;  // progress of a relearning or recalculation
  bool TechnicianIntervention = false;

  // For "gpio" GpioDefault, for "measure" MeasureDefault, for any other kind false.
  bool HasDefaultAlarm(std::string_view deviceType) const;
  // For "gpio" clears GpioDefault, for "measure" MeasureDefault; any other kind
  // changes nothing.
  void ClearDefaultAlarmFlag(std::string_view deviceType);

  // Each answers one flag of TechnicalError as it is.
  bool HasTankWeightAlarm() const { return TechnicalError.GaugeError; }
  bool HasHpAlarm() const { return TechnicalError.Hp; }
  bool HasLpAlarm() const { return TechnicalError.Lp; }
  bool HasHpGasAlarm() const { return TechnicalError.HpGas; }
  bool HasInputTempAlarm() const { return TechnicalError.InputTemp; }
  bool HasOutputTempAlarm() const { return TechnicalError.OutputTemp; }
  bool HasDischargeTempAlarm() const { return TechnicalError.DischargeTemp; }
  bool HasSuctionTempAlarm() const { return TechnicalError.SuctionTemp; }
  bool HasExternalTempAlarm() const { return TechnicalError.ExternalTemp; }

  friend bool operator==(const UnitFlagsAndAlarms&, const UnitFlagsAndAlarms&) = default;
};

CTL_RECORD(UnitFlagsAndAlarms,
           CTL_FIELD(LowLevel, "low_level", "", kOmitBsonEmpty),
           CTL_FIELD(LowLevelPreviousTime, "low_level_previous_time", "", kOmitBsonEmpty),
           CTL_FIELD(LowLevelNbSeconds, "low_level_nb_seconds", "", kOmitBsonEmpty),
           CTL_FIELD(LowLevelLast, "low_level_last", "", kOmitBsonEmpty),
           CTL_FIELD(LowLevelTime, "low_level_time", "", kOmitBsonEmpty),
           CTL_FIELD(Statistic3Days, "statistic_3_days", "", kOmitBsonEmpty),
           CTL_FIELD(Statistic3daysCalculated, "statistic_3_days_calculated", ""),
           CTL_FIELD(Statistic3DaysTime, "statistic_3_days_time", "", kOmitBsonEmpty),
           CTL_FIELD(TechnicalAlarm, "technical", "", kOmitBsonEmpty),
           CTL_FIELD(TechnicalTime, "technical_time", "", kOmitBsonEmpty),
           CTL_FIELD(TechnicalRelay, "technical_relay", "", kOmitBsonEmpty),
           CTL_FIELD(TechnicalError, "technical_error", "technical_error"),
           CTL_FIELD(GpioDefault, "gpio_default", "", kOmitBsonEmpty),
           CTL_FIELD(MeasureDefault, "measure_default", "", kOmitBsonEmpty),
           CTL_FIELD(UnitState, "status", "status"),
           CTL_FIELD(SimultaneousUnitState, "simultaneous_unit_status", "simultaneous_unit_status"),
           CTL_FIELD(RecalculationInProgress,
                     "recalculation_in_progress",
                     "recalculation_in_progress"),
           CTL_FIELD(RecalculationCountdown, "recalculation_countdown", "recalculation_countdown"),
           CTL_FIELD(RelearningInProgress, "relearning_in_progress", "relearning_in_progress"),
           CTL_FIELD(OldSlope, "old_slope", "old_slope"),
           CTL_FIELD(AverageReference, "average_reference", "average_reference"),
           CTL_FIELD(LastErrorType, "last_error_type", "last_error_type", kOmitEmpty),
           CTL_FIELD(OtherError, "other_error", "other_error", kOmitEmpty),
           CTL_FIELD(LevelRelay, "level_relay", "level_relay", kOmitEmpty),
           CTL_FIELD(Progression, "progression", "progression", kOmitBsonEmpty),
           CTL_FIELD(TechnicianIntervention, "technician_intervention", "technician_intervention"));

struct Maintenance {
  lib_util::Instant Date;
  std::string MeasureSerialNumber;

  friend bool operator==(const Maintenance&, const Maintenance&) = default;
};

CTL_RECORD(Maintenance,
           CTL_FIELD(Date, "date", "date", kOmitJsonEmpty),
           CTL_FIELD(MeasureSerialNumber, "measure_serial_number", "measure_serial_number"));

// Parameters of the level analysis; stored under the field names in lower
// case, written to JSON under the field names.
struct Configs {
  int64_t WsizeMean = 0;
  int64_t WsizeMed = 0;
  double DiscontinuityThresh = 0;
  double RelVolThresh = 0;
  double AbsVolThresh = 0;
  double DiffAreaThresh = 0;
  double MaxVol = 0;
  double PctEnd = 0;

  friend bool operator==(const Configs&, const Configs&) = default;
};

CTL_RECORD(Configs,
           CTL_FIELD(WsizeMean, "", ""),
           CTL_FIELD(WsizeMed, "", ""),
           CTL_FIELD(DiscontinuityThresh, "", ""),
           CTL_FIELD(RelVolThresh, "", ""),
           CTL_FIELD(AbsVolThresh, "", ""),
           CTL_FIELD(DiffAreaThresh, "", ""),
           CTL_FIELD(MaxVol, "", ""),
           CTL_FIELD(PctEnd, "", ""));

// One engine of the plant; energy meters refer to it by Id.
struct Engine {
  std::string Id;
  bool Variator = false;
  std::string Reference;
  uint8_t Distribution = 0;
  std::string Name;
  entities::EngineMode EngineMode;
  entities::EngineType EngineType;
  uint8_t Stage = 0;

  friend bool operator==(const Engine&, const Engine&) = default;
};

CTL_RECORD(Engine,
           CTL_FIELD(Id, "id", "id"),
           CTL_FIELD(Variator, "variator", "variator"),
           CTL_FIELD(Reference, "reference", "reference"),
           CTL_FIELD(Distribution, "distribution", "distribution"),
           CTL_FIELD(Name, "name", "name"),
           CTL_FIELD(EngineMode, "engine_mode", "engine_mode"),
           CTL_FIELD(EngineType, "engine_type", "engine_type"),
           CTL_FIELD(Stage, "stage", "stage"));

// One low-level limit per weekday.
struct DayLowLevelLimit {
  double Sunday = 0;
  double Monday = 0;
  double Tuesday = 0;
  double Wednesday = 0;
  double Thursday = 0;
  double Friday = 0;
  double Saturday = 0;

  friend bool operator==(const DayLowLevelLimit&, const DayLowLevelLimit&) = default;
};

CTL_RECORD(DayLowLevelLimit,
           CTL_FIELD(Sunday, "Sunday", "Sunday"),
           CTL_FIELD(Monday, "Monday", "Monday"),
           CTL_FIELD(Tuesday, "Tuesday", "Tuesday"),
           CTL_FIELD(Wednesday, "Wednesday", "Wednesday"),
           CTL_FIELD(Thursday, "Thursday", "Thursday"),
           CTL_FIELD(Friday, "Friday", "Friday"),
           CTL_FIELD(Saturday, "Saturday", "Saturday"));

struct Unit {
  entities::Equipment Equipment;  // identity head, at the outer level
  entities::UnitFlagsAndAlarms UnitFlagsAndAlarms;
  entities::Maintenance Maintenance;
  entities::Configs Configs;
  uint16_t AdjustmentDay = 0;  // stored as "adjustement_day"
  uint8_t AdjustmentPercentage = 0;
  double ColumnDiameter = 0;
  double ColumnHeight = 0;
  double ColumnTare = 0;
  entities::ColumnType ColumnType;
  entities::CompressorType CompressorType;
  double CondenserPower = 0;
  entities::CondenserType CondenserType;
  double CondenserVolume = 0;
  double ConstTemp = 0;
  std::string CreationDate;  // text, unlike InstallationDate
  lib_util::Instant InstallationDate;
  double FluidCharge = 0;
  std::string FluidType;
  int32_t HpConsign = 0;  // high-pressure setpoint
  lib_util::Instant LastRelearningDate;
  lib_util::Instant LastTareDate;
  lib_util::Instant LastRecalculationDate;
  uint32_t LowLevelDelay = 0;
  uint32_t LowLevelDelayPumpdown = 0;
  double LowLevelLimit = 0;
  double LowLevelLimitPumpdown = 0;
  int32_t LpConsign = 0;  // low-pressure setpoint
  uint8_t NumberDaysRelearning = 0;
  uint8_t NumberHoursRecalculation = 0;
  bool PumpDownStatus = false;
  uint8_t StartLineAnalysis = 0;
  double Statistics3daysLimit = 0;
  bool Subcritical = false;
  double SubcriticalPower = 0;
  double TankDiameter = 0;
  int8_t TankNumber = 0;
  double TankTilt = 0;
  std::string TankType;
  double TankLength = 0;
  double TankVolume = 0;
  bool Transcritical = false;
  double TranscriticalPower = 0;
  bool SubCooler = false;
  bool UnitLock = false;
  uint8_t NbMeasureCard = 0;
  bool HeatRecovery = false;
  bool Defrost = false;
  bool WateringCondenser = false;
  double BottomTapHeight = 0;
  bool FloatingHP = false;
  bool FloatingLP = false;
  bool IsBooster = false;
  lib_util::record::List<Engine> Engines;
  bool Scheduler = false;
  entities::DayLowLevelLimit DayLowLevelLimit;
  entities::UnitType UnitType;
  double InstalCoolingCapacity = 0;

  // Whether the unit may be saved: false, with the info line "The unit miss
  // the name" or "The unit miss the id" for the first one missing; else true.
  bool IsComplete() const;

  // The queries of the embedded flags record, same answers.
  bool HasDefaultAlarm(std::string_view deviceType) const {
    return UnitFlagsAndAlarms.HasDefaultAlarm(deviceType);
  }
  void ClearDefaultAlarmFlag(std::string_view deviceType) {
    UnitFlagsAndAlarms.ClearDefaultAlarmFlag(deviceType);
  }
  bool HasTankWeightAlarm() const { return UnitFlagsAndAlarms.HasTankWeightAlarm(); }
  bool HasHpAlarm() const { return UnitFlagsAndAlarms.HasHpAlarm(); }
  bool HasLpAlarm() const { return UnitFlagsAndAlarms.HasLpAlarm(); }
  bool HasHpGasAlarm() const { return UnitFlagsAndAlarms.HasHpGasAlarm(); }
  bool HasInputTempAlarm() const { return UnitFlagsAndAlarms.HasInputTempAlarm(); }
  bool HasOutputTempAlarm() const { return UnitFlagsAndAlarms.HasOutputTempAlarm(); }
  bool HasDischargeTempAlarm() const { return UnitFlagsAndAlarms.HasDischargeTempAlarm(); }
  bool HasSuctionTempAlarm() const { return UnitFlagsAndAlarms.HasSuctionTempAlarm(); }
  bool HasExternalTempAlarm() const { return UnitFlagsAndAlarms.HasExternalTempAlarm(); }

  friend bool operator==(const Unit&, const Unit&) = default;
};

CTL_RECORD(Unit,
           CTL_FIELD(Equipment, "", "", kInline),
           CTL_FIELD(UnitFlagsAndAlarms, "unit_flags_and_alarms", "unit_flags_and_alarms"),
           CTL_FIELD(Maintenance, "maintenance", "maintenance"),
           CTL_FIELD(Configs, "configs", "configs"),
           CTL_FIELD(AdjustmentDay, "adjustement_day", "adjustment_day"),
           CTL_FIELD(AdjustmentPercentage, "adjustement_percentage", "adjustment_percentage"),
           CTL_FIELD(ColumnDiameter, "column_diameter", "column_diameter"),
           CTL_FIELD(ColumnHeight, "column_height", "column_height"),
           CTL_FIELD(ColumnTare, "column_tare", "column_tare"),
           CTL_FIELD(ColumnType, "column_type", "column_type"),
           CTL_FIELD(CompressorType, "compressor_type", "compressor_type"),
           CTL_FIELD(CondenserPower, "condenser_power", "condenser_power"),
           CTL_FIELD(CondenserType, "condenser_type", "condenser_type"),
           CTL_FIELD(CondenserVolume, "condenser_volume", "condenser_volume"),
           CTL_FIELD(ConstTemp, "const_temp", "const_temp"),
           CTL_FIELD(CreationDate, "creation_date", "creation_date"),
           CTL_FIELD(InstallationDate, "installation_date", "installation_date"),
           CTL_FIELD(FluidCharge, "fluid_charge", "fluid_charge"),
           CTL_FIELD(FluidType, "fluid_type", "fluid_type"),
           CTL_FIELD(HpConsign, "hp_consign", "hp_consign"),
           CTL_FIELD(LastRelearningDate, "last_relearning_date", "last_relearning_date"),
           CTL_FIELD(LastTareDate, "last_tare_date", "last_tare_date"),
           CTL_FIELD(LastRecalculationDate, "last_recalculation_date", "last_recalculation_date"),
           CTL_FIELD(LowLevelDelay, "low_level_delay", "low_level_delay"),
           CTL_FIELD(LowLevelDelayPumpdown, "low_level_delay_pumpdown", "low_level_delay_pumpdown"),
           CTL_FIELD(LowLevelLimit, "low_level_limit", "low_level_limit"),
           CTL_FIELD(LowLevelLimitPumpdown, "low_level_limit_pumpdown", "low_level_limit_pumpdown"),
           CTL_FIELD(LpConsign, "lp_consign", "lp_consign"),
           CTL_FIELD(NumberDaysRelearning, "number_days_relearning", "number_days_relearning"),
           CTL_FIELD(NumberHoursRecalculation,
                     "number_hours_recalculation",
                     "number_hours_recalculation"),
           CTL_FIELD(PumpDownStatus, "pumpdown_status", "pumpdown_status"),
           CTL_FIELD(StartLineAnalysis, "start_line_analysis", "start_line_analysis"),
           CTL_FIELD(Statistics3daysLimit, "statistics_3_days_limit", "statistics_3_days_limit"),
           CTL_FIELD(Subcritical, "subcritical", "subcritical"),
           CTL_FIELD(SubcriticalPower, "subcritical_power", "subcritical_power"),
           CTL_FIELD(TankDiameter, "tank_diameter", "tank_diameter"),
           CTL_FIELD(TankNumber, "tank_number", "tank_number"),
           CTL_FIELD(TankTilt, "tank_tilt", "tank_tilt"),
           CTL_FIELD(TankType, "tank_type", "tank_type"),
           CTL_FIELD(TankLength, "tank_length", "tank_length"),
           CTL_FIELD(TankVolume, "tank_volume", "tank_volume"),
           CTL_FIELD(Transcritical, "transcritical", "transcritical"),
           CTL_FIELD(TranscriticalPower, "transcritical_power", "transcritical_power"),
           CTL_FIELD(SubCooler, "sub_cooler", "sub_cooler"),
           CTL_FIELD(UnitLock, "unit_lock", "unit_lock"),
           CTL_FIELD(NbMeasureCard, "nb_measure_card", "nb_measure_card"),
           CTL_FIELD(HeatRecovery, "heat_recovery", "heat_recovery"),
           CTL_FIELD(Defrost, "defrost", "defrost"),
           CTL_FIELD(WateringCondenser, "watering_condenser", "watering_condenser"),
           CTL_FIELD(BottomTapHeight, "bottom_tap_height", "bottom_tap_height"),
           CTL_FIELD(FloatingHP, "floating_hp", "floating_hp"),
           CTL_FIELD(FloatingLP, "floating_lp", "floating_lp"),
           CTL_FIELD(IsBooster, "is_booster", "is_booster"),
           CTL_FIELD(Engines, "engines", "engines"),
           CTL_FIELD(Scheduler, "scheduler", "scheduler"),
           CTL_FIELD(DayLowLevelLimit, "day_low_level_limit", "day_low_level_limit"),
           CTL_FIELD(UnitType, "unit_type", "unit_type"),
           CTL_FIELD(InstalCoolingCapacity,
                     "installation_cooling_capacity",
                     "installation_cooling_capacity"));

}  // namespace entities
