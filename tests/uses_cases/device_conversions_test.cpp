// The device conversions: CreateFromMap on stored documents and on the edge
// cases (wrong-typed values, the kind chosen by an exact "type"), and the
// IDevice conversions with their log lines and levels.
#include "uses_cases/device_conversions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entities/idevice.h"
#include "entities/sample_devices.h"
#include "lib_util/log/capture_sink.h"
#include "lib_util/record/any.h"
#include "support/error_matchers.h"

using test_support::IsOk;

namespace uses_cases_test {
namespace {

namespace rec = lib_util::record;
using entities::IDevice;
using entities_test::Controller;
using entities_test::Energy;
using entities_test::Gpio;
using entities_test::Head;
using entities_test::Measure;
using Kind = entities::IDevice::Kind;
using lib_util::log::CaptureSink;
using lib_util::log::Level;
using test_support::Doc;
using test_support::kTestTime;
using uses_cases::CreateFromMap;

// A device as the device store reads it: the stored document (with the
// database's "_id" first and a key no record knows) as a generic map, in its
// JSON form.
nlohmann::ordered_json AsStoredMap(const IDevice& d) {
  // The order of the appends is the order of the stored document: "_id" first, then what ToBson
  // writes for the device, then the unknown key. BSON keeps that order, and so does the
  // ordered_json returned.
  Doc doc;
  bson_oid_t oid;
  bson_oid_init_from_string(&oid, "65e1a0000000000000000001");
  BSON_APPEND_OID(doc.get(), "_id", &oid);
  // EXPECT and not ASSERT, here and below: the fatal macros of gtest return without a value, so
  // they do not compile in a function that returns one.
  EXPECT_THAT(entities::ToBson(d, doc.get()), IsOk());
  BSON_APPEND_UTF8(doc.get(), "installer_note", "left by hand");
  rec::Any::Document map;
  // A true result would mean failure; the converted fields come back through map.
  EXPECT_FALSE(rec::DocumentFromBson(doc.get(), map));
  return rec::AnyToJson(rec::Any(map));
}

TEST(CreateFromMap, StoredDocumentsReadBackWhole) {
  // Instants keep their milliseconds; "_id" and unknown keys are ignored.
  for (const IDevice& d : std::vector<IDevice>{Measure(), Gpio(), Energy()}) {
    // The kind is the only label of a round, so a failure names the device by its enum number.
    SCOPED_TRACE(static_cast<int>(d.kind()));
    CaptureSink sink;
    auto map = AsStoredMap(d);
    EXPECT_EQ(CreateFromMap(map), d);
    // The second pass goes through text into nlohmann::json, whose objects sort their keys, so the
    // result must depend neither on the order of the fields nor on the ordered type.
    EXPECT_EQ(CreateFromMap(nlohmann::json::parse(map.dump())), d);
    EXPECT_TRUE(sink.Records().empty());
  }
}

struct MapCase {
  const char* name;
  const char* map;  // JSON text of the generic map
  Kind kind;
  std::string type;
  int error_lines;
};

// Only the lower-case texts "measure", "gpio" and "energy" select a module kind. Any other text
// gives a plain device that still keeps it, so "GPIO" ends as kDevice with Type "GPIO". A missing
// or non-text type, or a map that is no object, gives kDevice with an empty Type, and none of this
// is logged.
TEST(CreateFromMap, KindComesFromAnExactType) {
  // clang-format off
  const std::vector<MapCase> cases = {
      {"measure", R"({"type":"measure","id":"m1"})", Kind::kModuleMeasure, "measure", 0},
      {"gpio", R"({"type":"gpio","id":"g1"})", Kind::kModuleGPIO, "gpio", 0},
      {"energy", R"({"type":"energy","id":"e1"})", Kind::kModuleEnergy, "energy", 0},
      {"controller", R"({"type":"controller","id":"c1","wifi_key":"k","customer_name":"x"})",
       Kind::kDevice, "controller", 0},
      {"unit", R"({"type":"unit","id":"u1"})", Kind::kDevice, "unit", 0},
      {"capitals", R"({"type":"GPIO","id":"g2","input_defrost":true})", Kind::kDevice, "GPIO", 0},
      {"no type", R"({"id":"n1","name":"nameless"})", Kind::kDevice, "", 0},
      {"type not a text", R"({"type":7,"id":"n2"})", Kind::kDevice, "", 0},
      {"not an object", R"(["gpio"])", Kind::kDevice, "", 0},
  };
  // clang-format on
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureSink sink;
    IDevice d = CreateFromMap(nlohmann::json::parse(c.map));
    EXPECT_EQ(d.kind(), c.kind);
    // Fatal because the next line dereferences the head; a null here ends the whole test, the
    // remaining cases included.
    ASSERT_NE(entities::HeadOf(d), nullptr);
    EXPECT_EQ(entities::HeadOf(d)->Type, c.type);
    EXPECT_EQ(sink.Records().size(), 0u);
  }
  // A plain device carries nothing of the kind it was not given.
  IDevice controller = CreateFromMap(nlohmann::json::parse(
      R"({"_id":"x","type":"controller","id":"c1","name":"box","wifi_key":"k"})"));
  // Only three fields are set, so the equality below also proves that "_id" and "wifi_key" left no
  // trace in the converted device.
  entities::Device plain;
  plain.Name = "box";
  plain.Type = "controller";
  plain.Id = "c1";
  EXPECT_EQ(controller, IDevice(plain));
}

// A bad value costs only its own field: "hp_max" holds a text and reads as 0, while "hp_min",
// which follows it in the map, still arrives as 9.5. The instant is given as text here and must
// equal kTestTime to the millisecond.
TEST(CreateFromMap, WrongTypedMeasureValueLogsOneErrorAndKeepsTheRest) {
  CaptureSink sink;
  IDevice d = CreateFromMap(nlohmann::json::parse(R"({
      "_id": "65e1a0000000000000000001", "name": "card A", "type": "measure", "id": "dev-1",
      "last_message_received_at": "2024-03-01T10:00:00.123Z",
      "gauge_offset": {"offset_0_kg": 0.5, "offset_2_kg": 2.25},
      "hp_gas_min": 7.5, "hp_max": "x", "hp_min": 9.5,
      "associated_temp": {"input_temp": "p1"}, "probe_temp_list": ["p1", "p2"]})"));
  const auto* m = d.get_if<entities::ModuleMeasure>();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->HpMax, 0);
  EXPECT_EQ(m->HpGasMin, 7.5);
  EXPECT_EQ(m->HpMin, 9.5);
  EXPECT_EQ(m->GaugeOffset, (entities::GaugeOffset{0.5, 2.25}));
  EXPECT_EQ(m->AssociatedTemp.InputTemp, "p1");
  EXPECT_EQ(m->ProbeTempList, (rec::List<std::string>{"p1", "p2"}));
  EXPECT_EQ(m->Device.Name, "card A");
  EXPECT_EQ(m->Device.LastMessageReceivedAt, kTestTime);

  // Checked fatally before the record is indexed; exactly one line is allowed for the one bad
  // field.
  ASSERT_EQ(sink.Records().size(), 1u);
  EXPECT_EQ(sink.Records()[0].level, Level::Error);
  EXPECT_THAT(sink.Records()[0].message, ::testing::HasSubstr("hp_max"));
}

// Unlike the measure conversion, these two drop a bad value silently. The field takes its zero
// value and its neighbours are kept.
TEST(CreateFromMap, WrongTypedGpioAndEnergyValuesLogNothing) {
  CaptureSink sink;
  IDevice d = CreateFromMap(nlohmann::json::parse(R"({
      "name": "card B", "type": "gpio", "id": "dev-2", "input_4_20": "x",
      "input_defrost": true, "output_spare": true,
      "associated_input": {"input_compressor_state": "DI1", "input_defrost": 4}})"));
  const auto* g = d.get_if<entities::ModuleGPIO>();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GpioInputData.Input4_20, 0);
  EXPECT_TRUE(g->GpioInputData.InputDefrost);
  EXPECT_TRUE(g->GpioOutputData.OutputSpare);
  EXPECT_EQ(g->AssociatedInput.CompressorState, "DI1");
  // The number 4 is not turned into the text "4"; the field stays empty.
  EXPECT_EQ(g->AssociatedInput.Defrost, "");
  EXPECT_EQ(g->Device.Id, "dev-2");

  IDevice e = CreateFromMap(nlohmann::json::parse(R"({
      "type": "energy", "id": "dev-3", "connectors": 300,
      "engines_mapping": [{"engine_id": "eng-1", "ti_mapping": ["T1"], "plier": "TC5A"}]})"));
  const auto* energy = e.get_if<entities::ModuleEnergy>();
  ASSERT_NE(energy, nullptr);
  // 300 is a number and still reads as 0, neither wrapped nor clamped.
  EXPECT_EQ(energy->Connectors, 0);
  ASSERT_EQ(energy->EnginesMapping.size(), 1u);
  EXPECT_EQ(energy->EnginesMapping[0].EngineId, "eng-1");
  // The bad "plier" does not discard its list element, whose engine_id was read just above.
  EXPECT_EQ(energy->EnginesMapping[0].Plier, 0);

  // One sink spans both conversions, so this covers the gpio and the energy map together.
  EXPECT_TRUE(sink.Records().empty());
}

TEST(IDeviceConversions, IDeviceToDevice) {
  const std::vector<IDevice> kinds = {Head("x"), Measure(), Gpio(), Energy(), Controller()};
  std::vector<std::string> types;
  CaptureSink sink;
  for (const IDevice& d : kinds) types.push_back(uses_cases::IDeviceToDevice(d).Type);
  EXPECT_THAT(types, ::testing::ElementsAre("x", "measure", "gpio", "energy", "controller"));
  // Equality with a bare head shows that the fields particular to the energy module are dropped.
  EXPECT_EQ(uses_cases::IDeviceToDevice(Energy()), Head("energy"));
  // Must come before the empty IDevice is converted, so that the single record counted afterwards
  // belongs to that conversion alone.
  EXPECT_TRUE(sink.Records().empty());

  EXPECT_EQ(uses_cases::IDeviceToDevice(IDevice{}), entities::Device{});
  ASSERT_EQ(sink.Records().size(), 1u);
  EXPECT_EQ(sink.Records()[0].level, Level::Error);
  EXPECT_EQ(sink.Records()[0].message, "Error in type convertion to Device <nil>");
}

TEST(IDeviceConversions, IDeviceToModuleMeasure) {
  CaptureSink sink;
  EXPECT_EQ(uses_cases::IDeviceToModuleMeasure(Measure()), Measure());
  EXPECT_TRUE(sink.Records().empty());

  // The kind held decides, not the type text: Head("measure") is a plain device and is refused
  // like the gpio one. Each refusal returns a default ModuleMeasure and logs at Debug, not at
  // Error as IDeviceToDevice does.
  for (const IDevice& other : std::vector<IDevice>{Gpio(), Head("measure"), IDevice{}}) {
    // The sink outlives the rounds, so without this the count of one would fail from the second
    // device on.
    sink.Clear();
    EXPECT_EQ(uses_cases::IDeviceToModuleMeasure(other), entities::ModuleMeasure{});
    ASSERT_EQ(sink.Records().size(), 1u);
    EXPECT_EQ(sink.Records()[0].level, Level::Debug);
    EXPECT_EQ(sink.Records()[0].message, "Error in type convertion to ModuleMeasure");
  }
}

// The value is logged at Debug before the kind is known to fit, so a success leaves one record and
// a refusal two, the second a Warn.
TEST(IDeviceConversions, IDeviceToModuleGpioAlwaysLogsTheValue) {
  entities::ModuleGPIO g;
  g.Device.Name = "g1";
  g.Device.Type = "gpio";
  g.Device.Id = "gp-1";
  g.GpioInputData.InputDefrost = true;
  g.GpioInputData.Input4_20 = 4.5;
  g.AssociatedInput.CompressorState = "DI1";

  CaptureSink sink;
  EXPECT_EQ(uses_cases::IDeviceToModuleGpio(g), g);
  ASSERT_EQ(sink.Records().size(), 1u);
  EXPECT_EQ(sink.Records()[0].level, Level::Debug);
  // Fields are separated by one space and an empty text prints as nothing, so runs of spaces count
  // the empty fields: "{DI1   }" is DI1 followed by three empty texts. In the second group the
  // fourth value is InputDefrost and the last, 4.5, is Input4_20. The unset instant prints as year
  // 1.
  EXPECT_EQ(sink.Records()[0].message,
            "idevice:{{g1 gpio  gp-1      false 0001-01-01 00:00:00 +0000 UTC} "
            "{false false false true 4.5} {false false false false} {DI1   } {   }}");

  sink.Clear();
  EXPECT_EQ(uses_cases::IDeviceToModuleGpio(IDevice{}), entities::ModuleGPIO{});
  ASSERT_EQ(sink.Records().size(), 2u);
  EXPECT_EQ(sink.Records()[0].level, Level::Debug);
  EXPECT_EQ(sink.Records()[0].message, "idevice:<nil>");
  EXPECT_EQ(sink.Records()[1].level, Level::Warn);
  EXPECT_EQ(sink.Records()[1].message, "Error in type convertion to GPIO");

  sink.Clear();
  EXPECT_EQ(uses_cases::IDeviceToModuleGpio(Measure()), entities::ModuleGPIO{});
  EXPECT_EQ(sink.Count(Level::Warn, "Error in type convertion to GPIO"), 1);
  // The value line is only counted here; its text for a measure device is left open.
  EXPECT_EQ(sink.Messages(Level::Debug).size(), 1u);
}

}  // namespace
}  // namespace uses_cases_test
