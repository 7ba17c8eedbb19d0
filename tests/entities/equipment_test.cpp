// Equipment: the extension slot is never stored.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entities/unit.h"
#include "lib_util/log/capture_sink.h"
#include "support/record_shape.h"

namespace entities_test {
namespace {

using namespace test_support;
namespace rec = lib_util::record;

using entities::Equipment;
using lib_util::record::Any;
namespace log = lib_util::log;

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

TEST(EquipmentRecord, ExtensionSlotIsNeverStored) {
  Equipment e{"n", "unit", "i", Any("anything")};
  EXPECT_EQ(DocumentOf(e), Want(R"({"name": "n", "type": "unit", "id": "i"})"));
  EXPECT_EQ(rec::ToJson(Equipment{"n", "unit", "i", {}}).dump(),
            WantJson(R"({"name": "n", "type": "unit", "id": "i"})"));
}

}  // namespace
}  // namespace entities_test
