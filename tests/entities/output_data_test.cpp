// Measurement records: stored shape and JSON form against documents written
// by hand, the BSON-only omission of zero measurements, the null energy list,
// the phase cosine's two keys and the unsigned percentage beyond int64.
#include "entities/output_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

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

using entities::AverageOutputDataUnit;
using entities::BaseOutputData;
using entities::EnergyMeasure;
using entities::OutputDataUnit;
using entities::Phase;
using lib_util::record::List;
using ::testing::HasSubstr;

// Shared by the full output and full average records. Its values are mirrored in kFullBaseKeys, so
// the two must be changed together. None is zero, because zero measurements would vanish from the
// stored form.
BaseOutputData FullBase() {
  BaseOutputData b;
  b.DateTime = T(123);
  b.Id = "m-1";
  b.UnitId = "u-1";
  b.TankWeight = 150.5;
  b.AverageReference = 140.25;
  b.InputTemp = 12.5;
  b.OutputTemp = -4.5;
  b.SuctionTemp = -10.5;
  b.ExternalTemp = 21.5;
  b.DischargeTemp = 65.5;
  b.Lp = 2.5;
  b.Hp = 18.5;
  b.HpGas = 17.5;
  b.HpTemp = 40.5;
  b.LpTemp = -15.5;
  b.DischargeTempIsentropic = 70.5;
  b.CalculatedCondenserRate = 0.75;
  b.Flag = true;
  b.LowLevelLimit = 20.5;
  // One engine with one phase, filled by position: the phases sit between intensity and the final
  // 2.75, which is the cop. Reordering the fields of either type would silently move these numbers
  // to other keys.
  b.Energy = {EnergyMeasure{"e-1",
                            3.5,
                            1200.5,
                            6.5,
                            {Phase{1.5, 0.5, 2.5, 230.5, 0.95, 50, 0.9, 100.5, 10.5, 1.5}},
                            2.75}};
  return b;
}

// Adds the fields of the output record to the shared body, again with none left at zero, false or
// empty, so that keys omitted at their default are written too.
OutputDataUnit FullOutput() {
  OutputDataUnit o;
  o.BaseOutputData = FullBase();
  o.TankWeightGross = 180.5;
  o.CompressorCumulativePower = 7.5;
  o.HpGasTemp = 35.5;
  o.CompressorState = true;
  o.LowLevelDelay = 300;
  o.LiquidHeightMm = 420.5;
  o.Description = "d";
  o.Reference = "R1";
  o.HeatRecuperator = true;
  o.Defrost = true;
  o.WateringCondenser = true;
  o.UnwatchedWeight = 1.5;
  o.AverageHeight = 410.5;
  o.LowHeight = 100.5;
  o.Density = 1.125;
  o.TotalCop = 3.25;
  o.TotalPower = 9.5;
  o.FlashGazState = true;
  o.GazinLiquidPercent = 12;
  return o;
}

// A record of one unit at T(0) with every measured value 0.
OutputDataUnit ZeroOutput() {
  OutputDataUnit o;
  o.BaseOutputData.DateTime = T(0);
  o.BaseOutputData.UnitId = "u-1";
  return o;
}

// Puts the same shared body under the fields of an average, which lets both record types be
// checked against one text for the common keys.
AverageOutputDataUnit FullAverage() {
  AverageOutputDataUnit a;
  a.BaseOutputData = FullBase();
  a.NumberSamples = 360;
  a.OldSlope3days = 0.5;
  a.RelearningPeriod = 7;
  a.AddedCharge = 2.5;
  a.Statistics3daysLimit = 5.5;
  return a;
}

// Has no outer braces, because the tests put "{" in front and append the keys of their own record.
// That also shows that the body is stored flat, at the same level as the other keys, and not as a
// sub-document.
const char* const kFullBaseKeys = R"("date_time": @T123, "id": "m-1", "unit_id": "u-1",
  "tank_weight": 150.5, "average_reference": 140.25, "input_temp": 12.5,
  "output_temp": -4.5, "suction_temp": -10.5, "external_temp": 21.5,
  "discharge_temp": 65.5, "lp": 2.5, "hp": 18.5, "hp_gas": 17.5, "hp_temp": 40.5,
  "lp_temp": -15.5, "discharge_temp_isentropic": 70.5, "calculated_condenser_rate": 0.75,
  "flag": true, "low_level_limit": 20.5,
  "energy": [{"engine_id": "e-1", "power": 3.5, "energy": 1200.5, "intensity": 6.5,
    "phases": [{"power_active": 1.5, "power_reactive": 0.5, "intensity": 2.5,
      "voltage": 230.5, "cos_phis": 0.95, "frequency": 50.0, "power_factor": 0.9,
      "energy_active": 100.5, "energy_reactive_positive": 10.5,
      "energy_reactive_negative": 1.5}],
    "cop": 2.75}])";

TEST(OutputDataRecord, StoredShapeOfAFullRecord) {
  // The delay and the percentage are expected as 64-bit elements even for small values like 300
  // and 12.
  EXPECT_EQ(DocumentOf(FullOutput()), Want(std::string("{") + kFullBaseKeys + R"(,
  "tank_weight_gross": 180.5, "compressor_cumulative_power": 7.5, "hp_gas_temp": 35.5,
  "compressor_state": true, "low_level_delay": {"$numberLong": "300"},
  "liquid_height_mm": 420.5, "description": "d", "reference": "R1",
  "heat_recuperator": true, "defrost": true, "watering_condenser": true,
  "unwatched_weight": 1.5, "average_height": 410.5, "low_height": 100.5, "density": 1.125,
  "total_cop": 3.25, "total_power": 9.5, "flash_gaz_state": true,
  "gaz_in_liquid_percent": {"$numberLong": "12"}})"));
}

// Omission is decided field by field. Zero measurements of the shared body and an empty id
// disappear, while flag, limit and energy stay, the last as null. Of the output record's own
// fields, only flash_gaz_state and gaz_in_liquid_percent are dropped at their default.
TEST(OutputDataRecord, ZeroMeasurementsAreNotStoredButFlagLimitAndEnergyAre) {
  EXPECT_EQ(DocumentOf(ZeroOutput()), Want(R"({"date_time": @T0, "unit_id": "u-1",
  "flag": false, "low_level_limit": 0.0, "energy": null,
  "tank_weight_gross": 0.0, "compressor_cumulative_power": 0.0, "hp_gas_temp": 0.0,
  "compressor_state": false, "low_level_delay": {"$numberLong": "0"},
  "liquid_height_mm": 0.0, "description": "", "reference": "", "heat_recuperator": false,
  "defrost": false, "watering_condenser": false, "unwatched_weight": 0.0,
  "average_height": 0.0, "low_height": 0.0, "density": 0.0, "total_cop": 0.0,
  "total_power": 0.0})"));
}

// A temperature of 0 is a real reading, yet its key is omitted when stored. This checks that
// nothing is lost by that, because a missing key reads back as 0.
TEST(OutputDataRecord, TemperaturesOfZeroReadBackAsZero) {
  OutputDataUnit o = FullOutput();
  BaseOutputData& b = o.BaseOutputData;
  b.InputTemp = b.OutputTemp = b.SuctionTemp = b.ExternalTemp = b.DischargeTemp = 0;
  Doc d;
  ASSERT_THAT(rec::ToBson(o, d.get()), IsOk());
  for (const char* key :
       {"input_temp", "output_temp", "suction_temp", "external_temp", "discharge_temp"}) {
    // bson_iter_init_find returns false when the key does not exist, so this tests for absence and
    // not for a stored zero.
    bson_iter_t it;
    EXPECT_FALSE(bson_iter_init_find(&it, d.get(), key)) << key;
  }
  OutputDataUnit back;
  ASSERT_THAT(rec::FromBson(d.get(), back), IsOk());
  // The other fields are still filled, so the comparison also shows that leaving out five keys
  // does not disturb their neighbours.
  EXPECT_EQ(back, o);
}

// A list that was never set is stored as null, so reading has to accept null where an array is
// expected.
TEST(OutputDataRecord, NullEnergyReadsAsAnEmptyList) {
  OutputDataUnit o;
  ASSERT_THAT(
      rec::FromBson(DocToRead(R"({"_id": {"$oid": "65e1a0000000000000000001"}, "date_time": @T0,
      "unit_id": "u-1", "energy": null})")
                        .get(),
                    o),
      IsOk());
  EXPECT_TRUE(o.BaseOutputData.Energy.empty());
  // The keys missing from this short document take their defaults, which makes the result equal to
  // a record whose measurements were never set.
  EXPECT_EQ(o, ZeroOutput());
}

// The omission rules belong to the stored form alone. The same zero record that loses most of its
// body keys there has all of them here, and only the energy list stays null.
TEST(OutputDataRecord, JsonFormWritesEveryField) {
  EXPECT_EQ(rec::ToJson(ZeroOutput()).dump(),
            WantJson(R"({"date_time": "2024-03-01T10:00:00Z", "id": "", "unit_id": "u-1",
  "tank_weight": 0.0, "average_reference": 0.0, "input_temp": 0.0, "output_temp": 0.0,
  "suction_temp": 0.0, "external_temp": 0.0, "discharge_temp": 0.0, "lp": 0.0, "hp": 0.0,
  "hp_gas": 0.0, "hp_temp": 0.0, "lp_temp": 0.0, "discharge_temp_isentropic": 0.0,
  "calculated_condenser_rate": 0.0, "flag": false, "low_level_limit": 0.0, "energy": null,
  "tank_weight_gross": 0.0, "compressor_cumulative_power": 0.0, "hp_gas_temp": 0.0,
  "compressor_state": false, "low_level_delay": 0, "liquid_height_mm": 0.0,
  "description": "", "reference": "", "heat_recuperator": false, "defrost": false,
  "watering_condenser": false, "unwatched_weight": 0.0, "average_height": 0.0,
  "low_height": 0.0, "density": 0.0, "total_cop": 0.0, "total_power": 0.0,
  "flash_gaz_state": false, "gaz_in_liquid_percent": 0})"));

  auto j = rec::ToJson(FullOutput());
  EXPECT_EQ(j["date_time"], "2024-03-01T10:00:00.123Z");
  // Nested records follow the JSON form as well: the phase uses "cos_phi" here, against "cos_phis"
  // in the stored text above.
  EXPECT_EQ(j["energy"][0]["phases"][0].dump(),
            WantJson(R"({"power_active": 1.5, "power_reactive": 0.5, "intensity": 2.5,
      "voltage": 230.5, "cos_phi": 0.95, "frequency": 50.0, "power_factor": 0.9,
      "energy_active": 100.5, "energy_reactive_positive": 10.5,
      "energy_reactive_negative": 1.5})"));
}

// Gives each form the other's key first, then its own. The foreign key is no error; it is passed
// over like any unknown key and the cosine stays 0.
TEST(OutputDataRecord, PhaseCosineHasItsOwnKeyInEachForm) {
  Phase p;
  ASSERT_THAT(rec::FromBson(DocToRead(R"({"cos_phi": 0.9, "voltage": 230.0})").get(), p), IsOk());
  EXPECT_EQ(p.CosPhis, 0);
  EXPECT_EQ(p.Voltage, 230);
  ASSERT_THAT(rec::FromBson(DocToRead(R"({"cos_phis": 0.9})").get(), p), IsOk());
  EXPECT_EQ(p.CosPhis, 0.9);

  // The record still holds 0.9 from the read before, so the 0 checked next also proves that
  // reading resets the fields and does not merge into them.
  ASSERT_THAT(rec::FromJson(nlohmann::json::parse(R"({"cos_phis": 0.9})"), p), IsOk());
  EXPECT_EQ(p.CosPhis, 0);
  ASSERT_THAT(rec::FromJson(nlohmann::json::parse(R"({"cos_phi": 0.9})"), p), IsOk());
  EXPECT_EQ(p.CosPhis, 0.9);
}

// BSON integers are signed, so an unsigned value above 9223372036854775807 has no 64-bit integer
// element. Writing must fail rather than wrap round to a negative number.
TEST(OutputDataRecord, GazInLiquidPercentAboveTheSignedRangeIsRefused) {
  constexpr uint64_t kMax = std::numeric_limits<int64_t>::max();
  struct Case {
    uint64_t value;
    // The rows sit on both sides of the boundary: the signed maximum is accepted, one more is
    // refused. The addition is done in unsigned arithmetic, so it does not overflow.
    bool ok;
  } cases[] = {{kMax, true}, {kMax + 1, false}, {std::numeric_limits<uint64_t>::max(), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    OutputDataUnit o = ZeroOutput();
    o.GazinLiquidPercent = c.value;
    Doc d;
    auto err = rec::ToBson(o, d.get());
    if (c.ok) {
      ASSERT_THAT(err, IsOk());
      bson_iter_t it;
      ASSERT_TRUE(bson_iter_init_find(&it, d.get(), "gaz_in_liquid_percent"));
      EXPECT_EQ(bson_iter_type(&it), BSON_TYPE_INT64);
      // Cast back to unsigned for comparison with the input; the accepted value is within the
      // signed range, so the cast leaves it unchanged.
      EXPECT_EQ(static_cast<uint64_t>(bson_iter_int64(&it)), c.value);
    } else {
      ASSERT_THAT(err, Not(IsOk()));
      // The error has to name the key, since the record has many numeric fields.
      EXPECT_THAT(err.message(), HasSubstr("gaz_in_liquid_percent"));
    }
  }
}

TEST(AverageOutputDataRecord, StoredShape) {
  // The sample count and the relearning period are expected as plain numbers, unlike the 64-bit
  // delay and percentage of the output record.
  EXPECT_EQ(DocumentOf(FullAverage()), Want(std::string("{") + kFullBaseKeys + R"(,
  "number_samples": 360, "old_slope_3_days": 0.5, "relearning_period": 7,
  "added_charge": 2.5, "statistics_3_days_limit": 5.5})"));

  AverageOutputDataUnit zero;
  zero.BaseOutputData = ZeroOutput().BaseOutputData;
  // Of the five fields an average adds, four are omitted at zero and only statistics_3_days_limit
  // is always written.
  EXPECT_EQ(DocumentOf(zero), Want(R"({"date_time": @T0, "unit_id": "u-1", "flag": false,
  "low_level_limit": 0.0, "energy": null, "statistics_3_days_limit": 0.0})"));
}

// Counterpart of the stored shape: the four fields dropped there at zero must be present here.
TEST(AverageOutputDataRecord, JsonFormOmitsNothing) {
  AverageOutputDataUnit zero;
  zero.BaseOutputData = ZeroOutput().BaseOutputData;
  auto j = rec::ToJson(zero);
  std::string tail;
  for (const char* key : {"number_samples",
                          "old_slope_3_days",
                          "relearning_period",
                          "added_charge",
                          "statistics_3_days_limit"}) {
    ASSERT_TRUE(j.contains(key)) << key;
    // Builds one string from the keys and their printed values, so a single comparison covers all
    // five. Printing also separates the integer 0 from the floating-point 0.0, which compare equal
    // as numbers.
    tail += std::string(key) + "=" + j[key].dump() + " ";
  }
  EXPECT_EQ(tail,
            "number_samples=0 old_slope_3_days=0.0 relearning_period=0 added_charge=0.0 "
            "statistics_3_days_limit=0.0 ");
  // The total would differ if the body were nested under a key of its own or if a key were added
  // unnoticed.
  EXPECT_EQ(j.size(), 25u);  // 20 body keys, flattened, and the 5 of the average
}

TEST(MeasurementRecords, RoundTrips) {
  OutputDataUnit empty_energy = FullOutput();
  // An explicitly empty list, as opposed to the one in the "zero" case that was never set and is
  // stored as null.
  empty_energy.BaseOutputData.Energy = List<EnergyMeasure>::Empty();
  OutputDataUnit no_phases = FullOutput();
  // Keeps the engine but removes its phases, so the inner list is tested empty inside a filled
  // outer one.
  no_phases.BaseOutputData.Energy[0].Phases = {};
  OutputDataUnit large = FullOutput();
  // The largest percentage that can be stored, as the range test above shows; one more would make
  // the write fail.
  large.GazinLiquidPercent = std::numeric_limits<int64_t>::max();
  // 4294967295 is beyond a signed 32-bit integer, so it survives only because the delay is stored
  // with 64 bits.
  large.LowLevelDelay = std::numeric_limits<uint32_t>::max();

  struct Case {
    const char* label;
    OutputDataUnit record;
  } outputs[] = {{"empty", OutputDataUnit{}},
                 {"zero", ZeroOutput()},
                 {"full", FullOutput()},
                 {"empty energy", empty_energy},
                 {"no phases", no_phases},
                 {"large", large}};
  for (const auto& c : outputs) ExpectRoundTrip(c.record, c.label);

  AverageOutputDataUnit average_empty;
  // The empty average leaves even the time unset, which the zero records above do not cover.
  ExpectRoundTrip(average_empty, "average empty");
  ExpectRoundTrip(FullAverage(), "average full");
}

}  // namespace
}  // namespace entities_test
