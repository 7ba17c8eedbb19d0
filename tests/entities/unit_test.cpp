// Unit: stored shape and JSON form against documents written by hand from the
// key tables, round trips, the key spellings that differ between the two
// forms, strict and lenient reading of wrong types, IsComplete and the fault
// queries.
#include "entities/unit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib_util/log/capture_sink.h"
#include "support/error_matchers.h"
#include "support/record_shape.h"

using test_support::IsOk;
using testing::Not;

namespace entities_test {
namespace {

using test_support::Doc;
using test_support::DocToRead;
using test_support::DocumentOf;
using test_support::ExpectRoundTrip;
using test_support::T;
using test_support::Want;
using test_support::WantJson;
namespace rec = lib_util::record;

using entities::Engine;
using entities::Equipment;
using entities::TechnicalError;
using entities::Unit;
using entities::UnitFlagsAndAlarms;
using lib_util::record::List;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace log = lib_util::log;

// Compares units with expected text in both forms, reads them back, and tries the completeness
// check and the alarm queries. This builder gives the fields telling values, and the shape,
// round-trip and completeness tests share it, so a change here must be matched in the stored
// document and the JSON checks below. The tests of reading and of the queries start from an empty
// Unit instead and set just what they need. Want and DocToRead take text in which @Z is the zero
// instant and @T1000 the instant T(1000).
Unit FullUnit() {
  Unit u;
  // Filled by position: name, type, id. The fourth member stays empty, and the stored text
  // expected below has no key for it.
  u.Equipment = {"Cold room 1", "unit", "u-1", {}};
  // A reference, so the assignments below land in the unit itself. The member has the same name as
  // its type.
  UnitFlagsAndAlarms& f = u.UnitFlagsAndAlarms;
  f.LowLevel = true;
  // The nine instants of the unit lie one second apart, from T(1000) to T(9000), so a time stored
  // under the wrong key shows at once.
  f.LowLevelPreviousTime = T(1000);
  f.LowLevelNbSeconds = 12.5;
  f.LowLevelLast = true;
  f.LowLevelTime = T(2000);
  f.Statistic3Days = true;
  f.Statistic3daysCalculated = 1.25;
  f.Statistic3DaysTime = T(3000);
  f.TechnicalAlarm = true;
  f.TechnicalTime = T(4000);
  f.TechnicalRelay = true;
  // The nine sensor flags alternate, beginning and ending with true. Neighbours always differ, so
  // a shift by one place would flip the values.
  f.TechnicalError = {true, false, true, false, true, false, true, false, true};
  f.GpioDefault = true;
  f.MeasureDefault = true;
  f.UnitState = "technical_alarm";
  f.SimultaneousUnitState = {"technical_alarm", "low_level_alarm"};
  f.RecalculationInProgress = true;
  // A negative countdown checks that the sign survives.
  f.RecalculationCountdown = -3;
  f.RelearningInProgress = true;
  f.OldSlope = 0.5;
  f.AverageReference = 42.25;
  // Too large for 32 bits, whose unsigned limit is 4294967295, so a narrowed field would lose the
  // value. The stored text expects it as a $numberLong.
  f.LastErrorType = 7000000000;
  f.OtherError = true;
  f.LevelRelay = true;
  f.Progression = 55;
  f.TechnicianIntervention = true;
  u.Maintenance = {T(5000), "MS-9"};
  // Filled by position in the order of the stored keys, from wsizemean to pctend. The first two
  // are whole numbers, while 400 belongs to a floating-point field and is expected as 400.0.
  u.Configs = {30, 7, 0.5, 1.5, 2.5, 3.5, 400, 0.75};
  // The largest value of an unsigned 16-bit integer; read as signed it would turn into -1.
  u.AdjustmentDay = 65535;
  // Above 127, so it would turn negative in a signed 8-bit integer.
  u.AdjustmentPercentage = 200;
  u.ColumnDiameter = 0.08;
  u.ColumnHeight = 1.2;
  u.ColumnTare = 3.5;
  u.ColumnType = "glass";
  u.CompressorType = "scroll";
  u.CondenserPower = 25.5;
  u.CondenserType = "air";
  u.CondenserVolume = 12.25;
  u.ConstTemp = 1.5;
  u.CreationDate = "2023-05-02";
  u.InstallationDate = T(6000);
  u.FluidCharge = 45.5;
  u.FluidType = "R404A";
  u.HpConsign = -12;
  u.LastRelearningDate = T(7000);
  u.LastTareDate = T(8000);
  u.LastRecalculationDate = T(9000);
  // Above 2147483647, the signed 32-bit limit. The stored form writes this delay as a 64-bit
  // $numberLong, so it stays positive, and does so even for a small value such as 600.
  u.LowLevelDelay = 4000000000u;
  u.LowLevelDelayPumpdown = 600;
  u.LowLevelLimit = 20.5;
  u.LowLevelLimitPumpdown = 10.5;
  u.LpConsign = 3;
  u.NumberDaysRelearning = 14;
  u.NumberHoursRecalculation = 48;
  u.PumpDownStatus = true;
  u.StartLineAnalysis = 2;
  u.Statistics3daysLimit = 5.5;
  u.Subcritical = true;
  u.SubcriticalPower = 30.5;
  u.TankDiameter = 0.5;
  // Minus one checks that this number is kept as a signed value.
  u.TankNumber = -1;
  u.TankTilt = 2.5;
  u.TankType = "horizontal";
  u.TankLength = 1.75;
  u.TankVolume = 250.5;
  u.Transcritical = true;
  u.TranscriticalPower = 60.5;
  u.SubCooler = true;
  u.UnitLock = true;
  u.NbMeasureCard = 2;
  u.HeatRecovery = true;
  u.Defrost = true;
  u.WateringCondenser = true;
  u.BottomTapHeight = 0.25;
  u.FloatingHP = true;
  u.FloatingLP = true;
  u.IsBooster = true;
  // The second engine has a false flag and empty texts, to show that an engine writes all its keys
  // even when they hold nothing.
  u.Engines = {Engine{"e-1", true, "REF-1", 60, "Compressor 1", "auto", "piston", 1},
               Engine{"e-2", false, "", 40, "Compressor 2", "", "", 2}};
  u.Scheduler = true;
  // The week starts on Sunday: 1.5 is Sunday's limit and 7.5 Saturday's.
  u.DayLowLevelLimit = {1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5};
  u.UnitType = "positive";
  u.InstalCoolingCapacity = 120.5;
  return u;
}

// Every key of a unit, in order, for the empty unit: the flags that are
// stored only while set are absent, the rest written with their zero values.
const char* const kEmptyUnitDoc = R"({"name": "", "type": "", "id": "",
  "unit_flags_and_alarms": {"statistic_3_days_calculated": 0.0,
    "technical_error": {"gauge_error": false, "hp": false, "lp": false, "hp_gas": false,
      "input_temp": false, "output_temp": false, "discharge_temp": false,
      "suction_temp": false, "external_temp": false},
    "status": "", "simultaneous_unit_status": null, "recalculation_in_progress": false,
    "recalculation_countdown": 0, "relearning_in_progress": false, "old_slope": 0.0,
    "average_reference": 0.0, "technician_intervention": false},
  "maintenance": {"date": @Z, "measure_serial_number": ""},
  "configs": {"wsizemean": 0, "wsizemed": 0, "discontinuitythresh": 0.0, "relvolthresh": 0.0,
    "absvolthresh": 0.0, "diffareathresh": 0.0, "maxvol": 0.0, "pctend": 0.0},
  "adjustement_day": 0, "adjustement_percentage": 0, "column_diameter": 0.0,
  "column_height": 0.0, "column_tare": 0.0, "column_type": "", "compressor_type": "",
  "condenser_power": 0.0, "condenser_type": "", "condenser_volume": 0.0, "const_temp": 0.0,
  "creation_date": "", "installation_date": @Z, "fluid_charge": 0.0, "fluid_type": "",
  "hp_consign": 0, "last_relearning_date": @Z, "last_tare_date": @Z,
  "last_recalculation_date": @Z, "low_level_delay": {"$numberLong": "0"},
  "low_level_delay_pumpdown": {"$numberLong": "0"}, "low_level_limit": 0.0,
  "low_level_limit_pumpdown": 0.0, "lp_consign": 0, "number_days_relearning": 0,
  "number_hours_recalculation": 0, "pumpdown_status": false, "start_line_analysis": 0,
  "statistics_3_days_limit": 0.0, "subcritical": false, "subcritical_power": 0.0,
  "tank_diameter": 0.0, "tank_number": 0, "tank_tilt": 0.0, "tank_type": "",
  "tank_length": 0.0, "tank_volume": 0.0, "transcritical": false,
  "transcritical_power": 0.0, "sub_cooler": false, "unit_lock": false,
  "nb_measure_card": 0, "heat_recovery": false, "defrost": false,
  "watering_condenser": false, "bottom_tap_height": 0.0, "floating_hp": false,
  "floating_lp": false, "is_booster": false, "engines": null, "scheduler": false,
  "day_low_level_limit": {"Sunday": 0.0, "Monday": 0.0, "Tuesday": 0.0, "Wednesday": 0.0,
    "Thursday": 0.0, "Friday": 0.0, "Saturday": 0.0},
  "unit_type": "", "installation_cooling_capacity": 0.0})";

// The expected text has no key for progression or the last error type, which are left out at zero
// just as the false flags are. Times outside the flags part are written even when zero, and the
// two never-filled lists come out as null.
TEST(UnitRecord, StoredShapeOfTheEmptyUnit) { EXPECT_EQ(DocumentOf(Unit{}), Want(kEmptyUnitDoc)); }

TEST(UnitRecord, StoredShapeOfAFullUnit) {
  // With the optional flags set, their keys appear at fixed places among the others, such as
  // gpio_default between technical_error and status. Several keys do not follow the field name:
  // TechnicalAlarm is stored as "technical", UnitState as "status", and the adjustment keys carry
  // an extra "e". Renaming a key here would mean that documents already stored no longer fill the
  // field.
  EXPECT_EQ(DocumentOf(FullUnit()), Want(R"({"name": "Cold room 1", "type": "unit", "id": "u-1",
  "unit_flags_and_alarms": {"low_level": true, "low_level_previous_time": @T1000,
    "low_level_nb_seconds": 12.5, "low_level_last": true, "low_level_time": @T2000,
    "statistic_3_days": true, "statistic_3_days_calculated": 1.25,
    "statistic_3_days_time": @T3000, "technical": true, "technical_time": @T4000,
    "technical_relay": true,
    "technical_error": {"gauge_error": true, "hp": false, "lp": true, "hp_gas": false,
      "input_temp": true, "output_temp": false, "discharge_temp": true,
      "suction_temp": false, "external_temp": true},
    "gpio_default": true, "measure_default": true, "status": "technical_alarm",
    "simultaneous_unit_status": ["technical_alarm", "low_level_alarm"],
    "recalculation_in_progress": true, "recalculation_countdown": -3,
    "relearning_in_progress": true, "old_slope": 0.5, "average_reference": 42.25,
    "last_error_type": {"$numberLong": "7000000000"}, "other_error": true,
    "level_relay": true, "progression": 55, "technician_intervention": true},
  "maintenance": {"date": @T5000, "measure_serial_number": "MS-9"},
  "configs": {"wsizemean": 30, "wsizemed": 7, "discontinuitythresh": 0.5,
    "relvolthresh": 1.5, "absvolthresh": 2.5, "diffareathresh": 3.5, "maxvol": 400.0,
    "pctend": 0.75},
  "adjustement_day": 65535, "adjustement_percentage": 200, "column_diameter": 0.08,
  "column_height": 1.2, "column_tare": 3.5, "column_type": "glass",
  "compressor_type": "scroll", "condenser_power": 25.5, "condenser_type": "air",
  "condenser_volume": 12.25, "const_temp": 1.5, "creation_date": "2023-05-02",
  "installation_date": @T6000, "fluid_charge": 45.5, "fluid_type": "R404A",
  "hp_consign": -12, "last_relearning_date": @T7000, "last_tare_date": @T8000,
  "last_recalculation_date": @T9000, "low_level_delay": {"$numberLong": "4000000000"},
  "low_level_delay_pumpdown": {"$numberLong": "600"}, "low_level_limit": 20.5,
  "low_level_limit_pumpdown": 10.5, "lp_consign": 3, "number_days_relearning": 14,
  "number_hours_recalculation": 48, "pumpdown_status": true, "start_line_analysis": 2,
  "statistics_3_days_limit": 5.5, "subcritical": true, "subcritical_power": 30.5,
  "tank_diameter": 0.5, "tank_number": -1, "tank_tilt": 2.5, "tank_type": "horizontal",
  "tank_length": 1.75, "tank_volume": 250.5, "transcritical": true,
  "transcritical_power": 60.5, "sub_cooler": true, "unit_lock": true,
  "nb_measure_card": 2, "heat_recovery": true, "defrost": true,
  "watering_condenser": true, "bottom_tap_height": 0.25, "floating_hp": true,
  "floating_lp": true, "is_booster": true,
  "engines": [
    {"id": "e-1", "variator": true, "reference": "REF-1", "distribution": 60,
     "name": "Compressor 1", "engine_mode": "auto", "engine_type": "piston", "stage": 1},
    {"id": "e-2", "variator": false, "reference": "", "distribution": 40,
     "name": "Compressor 2", "engine_mode": "", "engine_type": "", "stage": 2}],
  "scheduler": true,
  "day_low_level_limit": {"Sunday": 1.5, "Monday": 2.5, "Tuesday": 3.5, "Wednesday": 4.5,
    "Thursday": 5.5, "Friday": 6.5, "Saturday": 7.5},
  "unit_type": "positive", "installation_cooling_capacity": 120.5})"));
}

// Three flags are still left out of the JSON while zero: last_error_type, other_error and
// level_relay. Progression differs between the forms, being written as 0 here but absent from the
// stored document. The two delays are plain numbers, without the $numberLong wrapper.
TEST(UnitRecord, JsonFormOfTheEmptyUnit) {
  // Flags without a JSON key of their own go under the field name and are
  // always written; "adjustment_*" without the extra "e"; configs under the
  // field names.
  EXPECT_EQ(rec::ToJson(Unit{}).dump(), WantJson(R"({"name": "", "type": "", "id": "",
  "unit_flags_and_alarms": {"LowLevel": false,
    "LowLevelPreviousTime": "0001-01-01T00:00:00Z", "LowLevelNbSeconds": 0.0,
    "LowLevelLast": false, "LowLevelTime": "0001-01-01T00:00:00Z", "Statistic3Days": false,
    "Statistic3daysCalculated": 0.0, "Statistic3DaysTime": "0001-01-01T00:00:00Z",
    "TechnicalAlarm": false, "TechnicalTime": "0001-01-01T00:00:00Z",
    "TechnicalRelay": false,
    "technical_error": {"gauge_error": false, "hp": false, "lp": false, "hp_gas": false,
      "input_temp": false, "output_temp": false, "discharge_temp": false,
      "suction_temp": false, "external_temp": false},
    "GpioDefault": false, "MeasureDefault": false, "status": "",
    "simultaneous_unit_status": null, "recalculation_in_progress": false,
    "recalculation_countdown": 0, "relearning_in_progress": false, "old_slope": 0.0,
    "average_reference": 0.0, "progression": 0, "technician_intervention": false},
  "maintenance": {"date": "0001-01-01T00:00:00Z", "measure_serial_number": ""},
  "configs": {"WsizeMean": 0, "WsizeMed": 0, "DiscontinuityThresh": 0.0,
    "RelVolThresh": 0.0, "AbsVolThresh": 0.0, "DiffAreaThresh": 0.0, "MaxVol": 0.0,
    "PctEnd": 0.0},
  "adjustment_day": 0, "adjustment_percentage": 0, "column_diameter": 0.0,
  "column_height": 0.0, "column_tare": 0.0, "column_type": "", "compressor_type": "",
  "condenser_power": 0.0, "condenser_type": "", "condenser_volume": 0.0, "const_temp": 0.0,
  "creation_date": "", "installation_date": "0001-01-01T00:00:00Z", "fluid_charge": 0.0,
  "fluid_type": "", "hp_consign": 0, "last_relearning_date": "0001-01-01T00:00:00Z",
  "last_tare_date": "0001-01-01T00:00:00Z",
  "last_recalculation_date": "0001-01-01T00:00:00Z", "low_level_delay": 0,
  "low_level_delay_pumpdown": 0, "low_level_limit": 0.0, "low_level_limit_pumpdown": 0.0,
  "lp_consign": 0, "number_days_relearning": 0, "number_hours_recalculation": 0,
  "pumpdown_status": false, "start_line_analysis": 0, "statistics_3_days_limit": 0.0,
  "subcritical": false, "subcritical_power": 0.0, "tank_diameter": 0.0, "tank_number": 0,
  "tank_tilt": 0.0, "tank_type": "", "tank_length": 0.0, "tank_volume": 0.0,
  "transcritical": false, "transcritical_power": 0.0, "sub_cooler": false,
  "unit_lock": false, "nb_measure_card": 0, "heat_recovery": false, "defrost": false,
  "watering_condenser": false, "bottom_tap_height": 0.0, "floating_hp": false,
  "floating_lp": false, "is_booster": false, "engines": null, "scheduler": false,
  "day_low_level_limit": {"Sunday": 0.0, "Monday": 0.0, "Tuesday": 0.0, "Wednesday": 0.0,
    "Thursday": 0.0, "Friday": 0.0, "Saturday": 0.0},
  "unit_type": "", "installation_cooling_capacity": 0.0})"));
}

TEST(UnitRecord, JsonFormOfAFullUnitKeepsTheOptionalFlags) {
  auto j = rec::ToJson(FullUnit());
  const auto& f = j["unit_flags_and_alarms"];
  // T(2000) is two whole seconds after 10:00:00, so no fraction is written.
  EXPECT_EQ(f["LowLevelTime"], "2024-03-01T10:00:02Z");
  // This value and the next two have no key in the JSON of an empty unit, so finding them here
  // shows that they are left out only while zero.
  EXPECT_EQ(f["last_error_type"], 7000000000);
  EXPECT_EQ(f["other_error"], true);
  EXPECT_EQ(f["level_relay"], true);
  EXPECT_EQ(f["progression"], 55);
  EXPECT_EQ(j["adjustment_day"], 65535);
  EXPECT_EQ(j["engines"][1].dump(),
            WantJson(R"({"id": "e-2", "variator": false, "reference": "", "distribution": 40,
      "name": "Compressor 2", "engine_mode": "", "engine_type": "", "stage": 2})"));
  // No field may end up under a bare dash, and the stored spelling with the extra "e" must not
  // leak into the JSON.
  EXPECT_FALSE(j.contains("-"));
  EXPECT_FALSE(j.contains("adjustement_day"));
}

TEST(UnitRecord, RoundTrips) {
  Unit filled_empty_lists;
  filled_empty_lists.Equipment = {"n", "unit", "i", {}};
  // Both lists are filled but have no entries, a state apart from the never-filled lists of the
  // "empty" case, which are written as null.
  filled_empty_lists.Engines = List<Engine>::Empty();
  filled_empty_lists.UnitFlagsAndAlarms.SimultaneousUnitState = List<std::string>::Empty();

  Unit ok_state;
  ok_state.Equipment = {"n", "unit", "i", {}};
  ok_state.UnitFlagsAndAlarms.UnitState = "ok";
  ok_state.UnitFlagsAndAlarms.SimultaneousUnitState = {"ok"};
  ok_state.UnitFlagsAndAlarms.Statistic3daysCalculated = 0.125;

  struct Case {
    const char* label;
    Unit unit;
  } cases[] = {{"empty", Unit{}},
               {"full", FullUnit()},
               {"empty lists", filled_empty_lists},
               {"ok state", ok_state}};
  for (const auto& c : cases) ExpectRoundTrip(c.unit, c.label);
  // Equipment is a record in its own right, so it is also checked outside a unit.
  ExpectRoundTrip(FullUnit().Equipment, "equipment");
}

TEST(UnitRecord, AllFalseFlagsDocument) {
  Unit u;
  u.Equipment = {"n", "unit", "i", {}};
  Doc d;
  ASSERT_THAT(rec::ToBson(u, d.get()), IsOk());
  // The first iterator finds the flags part and the second walks inside it. Both point into the
  // buffer of the document, which must outlive them, and the ASSERT lines end the test before an
  // iterator that was not set up could be used.
  bson_iter_t it, flags;
  ASSERT_TRUE(bson_iter_init_find(&it, d.get(), "unit_flags_and_alarms"));
  ASSERT_TRUE(bson_iter_recurse(&it, &flags));
  std::vector<std::string> keys;
  while (bson_iter_next(&flags)) keys.emplace_back(bson_iter_key(&flags));
  // ElementsAre checks order and number as well as names, so an eleventh key, such as a false flag
  // that got stored, fails the test.
  EXPECT_THAT(keys,
              ElementsAre("statistic_3_days_calculated",
                          "technical_error",
                          "status",
                          "simultaneous_unit_status",
                          "recalculation_in_progress",
                          "recalculation_countdown",
                          "relearning_in_progress",
                          "old_slope",
                          "average_reference",
                          "technician_intervention"));
}

TEST(UnitRecord, AdjustmentKeysDifferBetweenTheForms) {
  // A document written under the JSON spelling reads an adjustment day of 0.
  Unit u;
  // Both spellings of the percentage are present with different values, 30 and 5, so the result
  // shows which one the stored form reads.
  ASSERT_THAT(rec::FromBson(DocToRead(R"({"name": "n", "id": "i", "adjustment_day": 12,
      "adjustment_percentage": 30, "adjustement_percentage": 5})")
                                .get(),
                            u),
              IsOk());
  EXPECT_EQ(u.AdjustmentDay, 0);
  EXPECT_EQ(u.AdjustmentPercentage, 5);
  EXPECT_EQ(u.Equipment.Name, "n");

  // The same unit is reused from here on, and the adjustment day goes from 0 to 12, back to 0 and
  // again to 12.
  ASSERT_THAT(rec::FromBson(DocToRead(R"({"adjustement_day": 12})").get(), u), IsOk());
  EXPECT_EQ(u.AdjustmentDay, 12);

  // The day was 12 before this read. It falls to 0 because the JSON reader does not know the
  // stored spelling and clears a field whose key is absent.
  ASSERT_THAT(rec::FromJson(nlohmann::json::parse(R"({"adjustement_day": 12})"), u), IsOk());
  EXPECT_EQ(u.AdjustmentDay, 0);
  ASSERT_THAT(rec::FromJson(nlohmann::json::parse(R"({"adjustment_day": 12})"), u), IsOk());
  EXPECT_EQ(u.AdjustmentDay, 12);
}

TEST(UnitRecord, ConfigsReadOnlyUnderTheirOwnKeys) {
  Unit u;
  // One key uses the stored spelling and one the JSON spelling. WsizeMed stays 0, so key matching
  // depends on upper and lower case.
  ASSERT_THAT(
      rec::FromBson(
          DocToRead(R"({"configs": {"wsizemean": 12, "WsizeMed": 4, "maxvol": 2.5}})").get(), u),
      IsOk());
  EXPECT_EQ(u.Configs.WsizeMean, 12);
  EXPECT_EQ(u.Configs.WsizeMed, 0);
  EXPECT_EQ(u.Configs.MaxVol, 2.5);
  // The same check the other way round: in JSON the capitalised key is read and the lower-case one
  // is ignored.
  ASSERT_THAT(
      rec::FromJson(nlohmann::json::parse(R"({"configs": {"WsizeMean": 12, "wsizemed": 4}})"), u),
      IsOk());
  EXPECT_EQ(u.Configs.WsizeMean, 12);
  EXPECT_EQ(u.Configs.WsizeMed, 0);
}

TEST(UnitRecord, WrongTypeStopsTheDocumentButNotTheJson) {
  // One text serves both readers. The wrong type sits between two good keys, so the values before
  // and after it show how far each reader got.
  const char* bad = R"({"name": "n", "hp_consign": "x", "lp_consign": 3})";
  Unit u;
  auto err = rec::FromBson(DocToRead(bad).get(), u);
  ASSERT_THAT(err, Not(IsOk()));
  EXPECT_THAT(err.message(), HasSubstr("hp_consign"));
  EXPECT_EQ(u.Equipment.Name, "n");
  EXPECT_EQ(u.LpConsign, 0);  // after the failing key

  // The JSON reader also returns an error, but it goes on past the bad key: the failing field is 0
  // and the consign after it becomes 3. A caller that gets an error may therefore hold a partly
  // filled unit in either form.
  err = rec::FromJson(nlohmann::json::parse(bad), u);
  ASSERT_THAT(err, Not(IsOk()));
  EXPECT_THAT(err.message(), HasSubstr("hp_consign"));
  EXPECT_EQ(u.Equipment.Name, "n");
  EXPECT_EQ(u.HpConsign, 0);
  EXPECT_EQ(u.LpConsign, 3);

  // For a nested field the message gives the whole path, joined with dots, and not just the last
  // key.
  err = rec::FromBson(
      DocToRead(R"({"unit_flags_and_alarms": {"technical_error": {"hp": "yes"}}})").get(), u);
  ASSERT_THAT(err, Not(IsOk()));
  EXPECT_THAT(err.message(), HasSubstr("unit_flags_and_alarms.technical_error.hp"));

  // An out-of-range value for a small integer field is refused too.
  err = rec::FromBson(DocToRead(R"({"adjustement_percentage": 300})").get(), u);
  // The value must not be cut down to fit: 300 reduced to eight bits would pass as 44.
  ASSERT_THAT(err, Not(IsOk()));
  EXPECT_THAT(err.message(), HasSubstr("adjustement_percentage"));
}

// The name is checked first and a missing one ends the check, so when both are missing just the
// name is reported. Each row lists the exact Info messages expected, and a complete unit logs
// nothing.
TEST(UnitIsComplete, NameThenIdAndNothingElse) {
  struct Case {
    const char* name;
    const char* id;
    bool complete;
    std::vector<std::string> info;
  } cases[] = {
      {"", "", false, {"The unit miss the name"}},
      {"", "u-1", false, {"The unit miss the name"}},
      {"Cold room", "", false, {"The unit miss the id"}},
      {"Cold room", "u-1", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "/" + c.id);
    Unit u;  // every other field zero
    u.Equipment.Name = c.name;
    u.Equipment.Id = c.id;
    // A new sink for each row, created before the call, so that messages from the row before are
    // not counted.
    log::CaptureSink sink;
    EXPECT_EQ(u.IsComplete(), c.complete);
    EXPECT_EQ(sink.Messages(log::Level::Info), c.info);
    // Counts the records of all levels, so an extra message at another level would fail here even
    // though the Info messages match.
    EXPECT_EQ(sink.Records().size(), c.info.size());
  }
}

// The unit is otherwise full, so an empty type is the one thing that could make it incomplete.
TEST(UnitIsComplete, TypeIsNotLookedAt) {
  Unit u = FullUnit();
  u.Equipment.Type = "";
  EXPECT_TRUE(u.IsComplete());
}

// Each row sets the two card flags, asks about one kind and then clears that kind. With "gpio" and
// both flags set the answer is true, and clearing leaves just the measure flag. Kinds of another
// name or in other letter case answer false and clear nothing, so callers must pass the exact
// lower-case word.
TEST(UnitDefaultAlarm, OnlyExactGpioAndMeasureKinds) {
  struct Case {
    const char* kind;
    bool gpio;     // flag set for this check
    bool measure;  // flag set for this check
    bool want;
    bool gpio_after_clear;
    bool measure_after_clear;
  } cases[] = {
      {"gpio", true, false, true, false, false},
      {"gpio", false, true, false, false, true},
      {"gpio", true, true, true, false, true},
      {"measure", false, true, true, false, false},
      {"measure", true, false, false, true, false},
      {"measure", true, true, true, true, false},
      {"energy", true, true, false, true, true},
      {"unit", true, true, false, true, true},
      {"controller", true, true, false, true, true},
      {"GPIO", true, true, false, true, true},
      {"Measure", true, true, false, true, true},
      {"", true, true, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " gpio=" + std::to_string(c.gpio) +
                 " measure=" + std::to_string(c.measure));
    Unit u;
    u.UnitFlagsAndAlarms.GpioDefault = c.gpio;
    u.UnitFlagsAndAlarms.MeasureDefault = c.measure;
    // A copy taken before anything is cleared, so the flags and the unit are each asked and
    // cleared on their own state. The last comparison in the loop then shows that both reached the
    // same result.
    UnitFlagsAndAlarms flags = u.UnitFlagsAndAlarms;
    EXPECT_EQ(flags.HasDefaultAlarm(c.kind), c.want);
    EXPECT_EQ(u.HasDefaultAlarm(c.kind), c.want);

    flags.ClearDefaultAlarmFlag(c.kind);
    // Passes a std::string where the call above passes a plain character pointer, so both kinds of
    // argument are exercised.
    u.ClearDefaultAlarmFlag(std::string(c.kind));
    EXPECT_EQ(flags.GpioDefault, c.gpio_after_clear);
    EXPECT_EQ(flags.MeasureDefault, c.measure_after_clear);
    EXPECT_EQ(u.UnitFlagsAndAlarms, flags);
  }
}

// Each row ties a sensor flag to the query on the unit and the query on its flags. A new sensor
// needs a row here, because the nested loop below covers just the sensors in the table.
TEST(UnitSensorQueries, EachAnswersItsOwnSensorOnly) {
  using Query = bool (Unit::*)() const;
  using FlagsQuery = bool (UnitFlagsAndAlarms::*)() const;
  // clang-format off
  struct Case {
    const char* name;
    // A pointer to a data member, which lets the loop set the flag named by the row and compare
    // two rows by their pointers.
    bool TechnicalError::*sensor;
    Query unit_query;
    FlagsQuery flags_query;
  } cases[] = {
      {"tank weight", &TechnicalError::GaugeError, &Unit::HasTankWeightAlarm,
       &UnitFlagsAndAlarms::HasTankWeightAlarm},
      {"hp", &TechnicalError::Hp, &Unit::HasHpAlarm, &UnitFlagsAndAlarms::HasHpAlarm},
      {"lp", &TechnicalError::Lp, &Unit::HasLpAlarm, &UnitFlagsAndAlarms::HasLpAlarm},
      {"hp gas", &TechnicalError::HpGas, &Unit::HasHpGasAlarm, &UnitFlagsAndAlarms::HasHpGasAlarm},
      {"input temp", &TechnicalError::InputTemp, &Unit::HasInputTempAlarm,
       &UnitFlagsAndAlarms::HasInputTempAlarm},
      {"output temp", &TechnicalError::OutputTemp, &Unit::HasOutputTempAlarm,
       &UnitFlagsAndAlarms::HasOutputTempAlarm},
      {"discharge temp", &TechnicalError::DischargeTemp, &Unit::HasDischargeTempAlarm,
       &UnitFlagsAndAlarms::HasDischargeTempAlarm},
      {"suction temp", &TechnicalError::SuctionTemp, &Unit::HasSuctionTempAlarm,
       &UnitFlagsAndAlarms::HasSuctionTempAlarm},
      {"external temp", &TechnicalError::ExternalTemp, &Unit::HasExternalTempAlarm,
       &UnitFlagsAndAlarms::HasExternalTempAlarm},
  };
  // clang-format on
  // The unit-level alarms and the card faults answer none of the queries.
  Unit other_alarms;
  // The sensor flags stay false here while alarms of other kinds are set, so a query that looked
  // at the general technical alarm would wrongly answer true.
  other_alarms.UnitFlagsAndAlarms.TechnicalAlarm = true;
  other_alarms.UnitFlagsAndAlarms.LowLevel = true;
  other_alarms.UnitFlagsAndAlarms.Statistic3Days = true;
  other_alarms.UnitFlagsAndAlarms.GpioDefault = true;
  other_alarms.UnitFlagsAndAlarms.MeasureDefault = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE((other_alarms.*c.unit_query)());
    // Pairs each query with each sensor: nine by nine gives 81 units, each with a single flag set.
    // The answer must be true in the nine pairs where both rows name the same sensor and false in
    // the other 72, which catches a query wired to its neighbour's flag.
    for (const auto& set : cases) {
      Unit u;
      // The dot binds tighter than .*, so set.sensor is taken first and then applied to the sensor
      // flags. The calls below need their parentheses because the call operator would otherwise
      // bind before .* does.
      u.UnitFlagsAndAlarms.TechnicalError.*set.sensor = true;
      bool want = set.sensor == c.sensor;
      // The trace names the query and this message names the flag that was set, so a failure
      // identifies the pair.
      EXPECT_EQ((u.*c.unit_query)(), want) << "with " << set.name << " set";
      EXPECT_EQ((u.UnitFlagsAndAlarms.*c.flags_query)(), want) << "with " << set.name << " set";
    }
  }
}

// The table belongs to the namespace and is shared by the whole test program. A test that fills it
// must empty it again, or this check depends on the order in which tests run.
TEST(UnitPackageValues, AdviceTableStartsEmpty) { EXPECT_TRUE(entities::AdviceForUser.empty()); }

}  // namespace
}  // namespace entities_test
