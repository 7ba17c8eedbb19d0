// Stored shape (key order, element types, omitted keys), JSON form and round
// trips of the device, module, gauge and controller records, against documents
// written by hand from the records' key tables.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "entities/idevice.h"
#include "entities/interface_4g_status.h"
#include "entities/sample_devices.h"
#include "support/error_matchers.h"

using test_support::IsOk;
using testing::Not;

namespace entities_test {
namespace {

namespace rec = lib_util::record;
using entities::IDevice;
using test_support::Canon;
using test_support::CanonOf;
using test_support::Doc;
using test_support::DocumentOf;
using test_support::kTestTime;
using test_support::Parse;

// Compares the device, module, gauge and controller records with documents written by hand, built
// from the shared head keys plus the keys of each kind. The sample functions supply filled
// records, and default-constructed ones show what is written for empty fields. Later tests go
// through IDevice, which holds one record of any of these device kinds, to compare the keys of
// both forms and to send each kind through a document and JSON text and back. The last test covers
// a document with a value of the wrong type.
TEST(DeviceRecords, DeviceStoredShape) {
  EXPECT_EQ(DocumentOf(Head("measure")), CanonOf("{" + HeadKeys("measure") + "}"));
  // Nothing is left out while empty; the zero instant is written.
  EXPECT_EQ(DocumentOf(entities::Device{}), CanonOf(R"({"name": "", "type": "",
      "monitored_unit_id": "", "id": "", "ip_address": "", "software_version": "",
      "hardware_version": "", "mac_address": "", "serial_number": "", "is_ready": false,
      "last_message_received_at": {"$date": {"$numberLong": "-62135596800000"}}})"));
}

// The head's keys stand at the top level of the document and not under a key of their own, so the
// expected text simply continues after HeadKeys. The order is part of the expectation: the
// automatic correction follows the plain one for discharge, input, output and suction, but
// precedes it for the external temperature.
TEST(DeviceRecords, MeasureStoredShape) {
  // The head inline; the external-temperature pair with the automatic
  // correction first; the probe list as an array.
  EXPECT_EQ(DocumentOf(Measure()), CanonOf("{" + HeadKeys("measure") + R"(,
      "gauge_offset": {"offset_0_kg": 0.5, "offset_2_kg": 2.25},
      "discharge_temp_correction": 1.5, "discharge_temp_correction_auto": 1.75,
      "strain_gauge_id": "SG-7", "gauge_mvv": 2.5, "gauge_type": 3.5,
      "hp_calibration": 4.5, "hp_gas_calibration": 5.5, "hp_gas_max": 6.5, "hp_gas_min": 7.5,
      "hp_max": 8.5, "hp_min": 9.5,
      "input_temp_correction": 10.5, "input_temp_correction_auto": 11.5,
      "lp_calibration": 12.5, "lp_max": 13.5, "lp_min": 14.5,
      "output_temp_correction": 15.5, "output_temp_correction_auto": 16.5,
      "suction_temp_correction": 17.5, "suction_temp_correction_auto": 18.5,
      "external_temp_correction_auto": 19.5, "external_temp_correction": 20.5,
      "associated_temp": {"input_temp": "p1", "output_temp": "p2", "suction_temp": "p3",
                          "discharge_temp": "p4", "external_temp": "p5"},
      "probe_temp_list": ["p1", "p2"], "multiple_card_type": "dual"})"));

  // Empty: zeros are doubles, nested records are written, the list is null.
  const std::string zero = R"({"$numberDouble": "0.0"})";
  // Z is a placeholder to keep the text readable. It is not valid JSON, so each one has to be
  // replaced before CanonOf parses the text.
  std::string empty = R"({"name": "", "type": "", "monitored_unit_id": "", "id": "",
      "ip_address": "", "software_version": "", "hardware_version": "", "mac_address": "",
      "serial_number": "", "is_ready": false,
      "last_message_received_at": {"$date": {"$numberLong": "-62135596800000"}},
      "gauge_offset": {"offset_0_kg": Z, "offset_2_kg": Z},
      "discharge_temp_correction": Z, "discharge_temp_correction_auto": Z,
      "strain_gauge_id": "", "gauge_mvv": Z, "gauge_type": Z, "hp_calibration": Z,
      "hp_gas_calibration": Z, "hp_gas_max": Z, "hp_gas_min": Z, "hp_max": Z, "hp_min": Z,
      "input_temp_correction": Z, "input_temp_correction_auto": Z, "lp_calibration": Z,
      "lp_max": Z, "lp_min": Z, "output_temp_correction": Z, "output_temp_correction_auto": Z,
      "suction_temp_correction": Z, "suction_temp_correction_auto": Z,
      "external_temp_correction_auto": Z, "external_temp_correction": Z,
      "associated_temp": {"input_temp": "", "output_temp": "", "suction_temp": "",
                          "discharge_temp": "", "external_temp": ""},
      "probe_temp_list": null, "multiple_card_type": ""})";
  // The match starts at the colon, so p + 2 is the position of the Z. Searching for ": Z" leaves
  // other text alone, and since the inserted value does not contain that sequence, the loop ends
  // after the last placeholder.
  for (size_t p; (p = empty.find(": Z")) != std::string::npos;) empty.replace(p + 2, 1, zero);
  EXPECT_EQ(DocumentOf(entities::ModuleMeasure{}), CanonOf(empty));
}

// "input_heat_recuperator" and "input_defrost" are missing at the top level because they are off,
// yet they keep "DI2" and "DI4" under "associated_input". An unassigned entry such as
// "output_spare" is stored as an empty text.
TEST(DeviceRecords, GpioStoredShape) {
  // States at the top level, left out while false or zero; the assignments
  // nested under the same key names, always written.
  EXPECT_EQ(DocumentOf(Gpio()), CanonOf("{" + HeadKeys("gpio") + R"(,
      "input_compressor_state": true, "input_watering_condenser": true, "input_4_20": 12.5,
      "output_all_alarm": true, "output_technical_alarm": true,
      "associated_input": {"input_compressor_state": "DI1", "input_heat_recuperator": "DI2",
                           "input_watering_condenser": "", "input_defrost": "DI4"},
      "associated_output": {"output_all_alarm": "DO1", "output_spare": "",
                            "output_low_level_alarm": "DO3", "output_technical_alarm": "DO4"}})"));
}

TEST(DeviceRecords, GpioCardWithEverythingOff) {
  entities::ModuleGPIO g = Gpio();
  // Only the two groups of states are reset. The assignments stay, so the expected document is the
  // head plus the two associated records.
  g.GpioInputData = {};
  g.GpioOutputData = {};
  const std::string stored = "{" + HeadKeys("gpio") + R"(,
      "associated_input": {"input_compressor_state": "DI1", "input_heat_recuperator": "DI2",
                           "input_watering_condenser": "", "input_defrost": "DI4"},
      "associated_output": {"output_all_alarm": "DO1", "output_spare": "",
                            "output_low_level_alarm": "DO3", "output_technical_alarm": "DO4"}})";
  EXPECT_EQ(DocumentOf(g), CanonOf(stored));

  // Reading that document back gives the states off again.
  entities::ModuleGPIO back;
  // The document has no state keys, so this shows that their absence is accepted and means off,
  // and that the assignments come back from their nested records.
  ASSERT_THAT(rec::FromBson(Parse(stored).get(), back), IsOk());
  EXPECT_EQ(back, g);

  // In JSON the states are flattened and never left out.
  auto j = rec::ToJson(g);
  // The keys are collected in iteration order, and ElementsAre compares position by position, so a
  // moved key fails as well as a missing one.
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_THAT(keys,
              ::testing::ElementsAre("name",
                                     "type",
                                     "monitored_unit_id",
                                     "id",
                                     "ip_address",
                                     "software_version",
                                     "hardware_version",
                                     "mac_address",
                                     "serial_number",
                                     "is_ready",
                                     "last_message_received_at",
                                     "input_compressor_state",
                                     "input_heat_recuperator",
                                     "input_watering_condenser",
                                     "input_defrost",
                                     "input_4_20",
                                     "output_all_alarm",
                                     "output_spare",
                                     "output_low_level_alarm",
                                     "output_technical_alarm",
                                     "associated_input",
                                     "associated_output"));
  // Unlike in the document, an off state is present in JSON with the value false, and the analogue
  // input with 0.0.
  EXPECT_EQ(j["input_compressor_state"], false);
  EXPECT_EQ(j["input_4_20"], 0.0);
  EXPECT_EQ(j["associated_input"].dump(),
            R"({"input_compressor_state":"DI1","input_heat_recuperator":"DI2",)"
            R"("input_watering_condenser":"","input_defrost":"DI4"})");
}

// The mapping lists distinguish null from an empty array: "eng-2" has "ti_mapping" as [], while
// "eng-3" further down, whose list was never filled, has null. A change to the list type must keep
// both forms.
TEST(DeviceRecords, EnergyStoredShape) {
  // Unsigned 8-bit values as 32-bit integers; a mapping list never given an
  // element is null, one given elements is an array.
  EXPECT_EQ(DocumentOf(Energy()), CanonOf("{" + HeadKeys("energy") + R"(,
      "engines_mapping": [
        {"engine_id": "eng-1", "ti_mapping": ["T1", "T2"], "plier": {"$numberInt": "3"}},
        {"engine_id": "eng-2", "ti_mapping": [], "plier": {"$numberInt": "8"}}],
      "connectors": {"$numberInt": "2"}})"));

  // A meter without mapping, and a connection whose inputs were never given.
  entities::ModuleEnergy bare;
  bare.Device = Head("energy");
  EXPECT_EQ(DocumentOf(bare), CanonOf("{" + HeadKeys("energy") + R"(,
      "engines_mapping": null, "connectors": {"$numberInt": "0"}})"));
  // The braces give the connection an untouched list, so the outer list becomes an array while the
  // inner one stays null.
  bare.EnginesMapping.push_back({"eng-3", {}, 0});
  EXPECT_EQ(DocumentOf(bare), CanonOf("{" + HeadKeys("energy") + R"(,
      "engines_mapping": [{"engine_id": "eng-3", "ti_mapping": null, "plier": {"$numberInt": "0"}}],
      "connectors": {"$numberInt": "0"}})"));
}

// These numbers are what "plier" holds in stored documents, so a renumbered enum would change the
// meaning of data already saved. The order does not follow the figures in the names: TC100A is 7
// and TC1A is 8.
TEST(DeviceRecords, PlierCodes) {
  const std::vector<std::pair<entities::PlierConst, int>> codes = {{entities::TC5A, 1},
                                                                   {entities::TC30A, 2},
                                                                   {entities::TC70A, 3},
                                                                   {entities::TC200A, 4},
                                                                   {entities::TC400A, 5},
                                                                   {entities::TSP, 6},
                                                                   {entities::TC100A, 7},
                                                                   {entities::TC1A, 8}};
  for (auto [plier, code] : codes) EXPECT_EQ(static_cast<int>(plier), code);
}

TEST(DeviceRecords, GaugeCalibreStoredShapeAndJson) {
  // The initialiser follows the order of the members: id, offset pair, update date, activity date.
  // The last one, 1709290800000, is 2024-03-01T11:00:00Z, as the JSON text below shows.
  entities::GaugeCalibre g{
      "SG-7", {0.5, 2.25}, kTestTime, lib_util::Instant::FromUnixMillis(1709290800000)};
  EXPECT_EQ(DocumentOf(g),
            CanonOf(R"({"id": "SG-7", "offset": {"offset_0_kg": 0.5, "offset_2_kg": 2.25},
      "last_update_date": {"$date": {"$numberLong": "1709287200123"}},
      "last_activity_date": {"$date": {"$numberLong": "1709290800000"}}})"));
  EXPECT_EQ(rec::ToJson(g).dump(),
            R"({"id":"SG-7","offset":{"offset_0_kg":0.5,"offset_2_kg":2.25},)"
            R"("last_update_date":"2024-03-01T10:00:00.123Z",)"
            R"("last_activity_date":"2024-03-01T11:00:00Z"})");

  // Zero dates are left out of the document, never out of the JSON form.
  entities::GaugeCalibre fresh{"SG-8", {}, {}, {}};
  // The offsets are written out as typed doubles, because zero offsets are kept while zero dates
  // are not.
  EXPECT_EQ(DocumentOf(fresh), CanonOf(R"({"id": "SG-8",
      "offset": {"offset_0_kg": {"$numberDouble": "0.0"}, "offset_2_kg": {"$numberDouble": "0.0"}}})"));
  EXPECT_EQ(
      rec::ToJson(fresh).dump(),
      R"({"id":"SG-8","offset":{"offset_0_kg":0.0,"offset_2_kg":0.0},)"
      R"("last_update_date":"0001-01-01T00:00:00Z","last_activity_date":"0001-01-01T00:00:00Z"})");
}

// Settings below zero, such as -300 for "mqtt_zipped_trigger_level" and -7 for "level", are stored
// as signed 32-bit integers. The two key texts are expected exactly as the sample holds them, so
// masking them in the stored form would break this test.
TEST(DeviceRecords, ControllerStoredShape) {
  // Secrets are stored in clear: the controller needs them back.
  EXPECT_EQ(DocumentOf(Controller()), CanonOf("{" + HeadKeys("controller") + R"(,
      "customer_name": "Fresh Market", "language": "fr-FR", "time_zone": "Europe/Paris",
      "metric_system": "metric", "date_format": "DD/MM/YYYY", "kernel_version": "5.10",
      "installation_date": {"$date": {"$numberLong": "1700000000500"}},
      "mac_address_external": "aa:bb:cc:00:00:01", "external_temp_correction": -0.5,
      "connection_type": "ethernet", "dhcp": "on", "mac_address_wifi": "aa:bb:cc:00:00:02",
      "mac_address_modem": "aa:bb:cc:00:00:03", "mask": "255.255.255.0",
      "last_interaction": {"$date": {"$numberLong": "1709287200123"}},
      "gateway": "192.168.1.1", "mqtt_host": "broker.test", "mqtt_fallback_host": "broker2.test",
      "mqtt_prefix": "box", "mqtt_zipped_trigger_level": {"$numberInt": "-300"},
      "wifi_ssid": "site-net", "wifi_type": "wpa2", "wifi_key": "wifi-Secret-123",
      "vpn_ip_address": "10.8.0.2", "unit_prefix": "U", "country": "FR",
      "connection_status": true, "connection_message": "Connected",
      "external_temp_enabled": true, "imsi": "208010000000001", "ccid": "8933000000000000001",
      "level": {"$numberInt": "-7"}, "access_mode_key": "ap-Secret-456",
      "root_mode_activated": true,
      "current_date_time": {"$date": {"$numberLong": "1709290800000"}},
      "ihm_version": "3.1", "uboot_version": "2021.04",
      "allowed_phone_numbers": ["+33600000001"], "repository": "stable"})"));
}

TEST(DeviceRecords, JsonKeysEqualDocumentKeys) {
  // Every device record: the JSON form has the document's keys in the same
  // order (the states of a GPIO card included, since none is off here).
  entities::ModuleGPIO all_on = Gpio();
  // The document leaves out states that are off and JSON does not, so the key lists can only agree
  // when every state is on and the analogue input is not zero.
  all_on.GpioInputData = {true, true, true, true, 4.5};
  all_on.GpioOutputData = {true, true, true, true};
  const std::vector<IDevice> devices = {Head("x"), Measure(), all_on, Energy(), Controller()};
  // ToBson and ToJson of IDevice pick the writer from the kind held, so this loop also checks that
  // choice for five kinds.
  for (const IDevice& d : devices) {
    Doc doc;
    ASSERT_THAT(entities::ToBson(d, doc.get()), IsOk());
    std::vector<std::string> bson_keys;
    bson_iter_t it;
    // The iterator starts before the first key, so bson_iter_next has to succeed once before a key
    // can be read.
    ASSERT_TRUE(bson_iter_init(&it, doc.get()));
    while (bson_iter_next(&it)) bson_keys.push_back(bson_iter_key(&it));
    std::vector<std::string> json_keys;
    auto j = entities::ToJson(d);
    for (auto jt = j.begin(); jt != j.end(); ++jt) json_keys.push_back(jt.key());
    // The failing record is named by the number of its kind, as the loop has no texts for its
    // cases.
    EXPECT_EQ(json_keys, bson_keys) << static_cast<int>(d.kind());
  }
  // An IDevice that holds nothing is not an error: it gives a JSON null and a document without
  // keys.
  EXPECT_TRUE(entities::ToJson(IDevice{}).is_null());
  Doc nothing;
  ASSERT_THAT(entities::ToBson(IDevice{}, nothing.get()), IsOk());
  EXPECT_EQ(Canon(nothing.get()), CanonOf("{}"));
}

// Reads a record of the kind `like` holds with `read` (a call of the record
// reader, on the record to fill), checking that the read succeeds.
template <class Read>
IDevice ReadAs(const IDevice& like, Read read) {
  // The visit uses "like" for its type alone. The record to fill is newly made, so a value that
  // the reader skips stays at its default and shows up when the caller compares the result with
  // the original.
  return std::visit(
      [&](const auto& r) -> IDevice {
        using T = std::decay_t<decltype(r)>;
        // Being a constexpr branch, this also keeps the reader call from being compiled for
        // monostate, which is not a record.
        if constexpr (std::is_same_v<T, std::monostate>) {
          return IDevice{};
        } else {
          T out;
          // ASSERT_THAT cannot be used here because it returns without a value. After a failed
          // read the partly filled record is returned and the caller's comparison runs as well.
          EXPECT_THAT(read(out), IsOk());
          return IDevice(out);
        }
      },
      like.value());
}

TEST(DeviceRecords, RoundTripThroughBsonAndJson) {
  // This card covers reading when the state keys are absent from the document, next to the one
  // with states on.
  entities::ModuleGPIO off = Gpio();
  off.GpioInputData = {};
  off.GpioOutputData = {};
  entities::ControllerConfig bare;
  bare.Device.Type = "controller";
  // Each kind appears filled and empty, since empty records exercise null lists, left-out keys and
  // the zero instant on the way back.
  const std::vector<std::pair<const char*, IDevice>> cases = {
      {"head", Head("measure")},
      {"empty head", entities::Device{}},
      {"measure", Measure()},
      {"empty measure", entities::ModuleMeasure{}},
      {"gpio", Gpio()},
      {"gpio all off", off},
      {"energy", Energy()},
      {"empty energy", entities::ModuleEnergy{}},
      {"controller", Controller()},
      {"bare controller", bare},
  };
  for (const auto& [name, d] : cases) {
    // The trace adds the case name to any failure below, including those reported inside ReadAs.
    SCOPED_TRACE(name);
    Doc doc;
    ASSERT_THAT(entities::ToBson(d, doc.get()), IsOk());
    // The lambda is generic because ReadAs calls it with whichever record type the case holds.
    EXPECT_EQ(ReadAs(d, [&](auto& out) { return rec::FromBson(doc.get(), out); }), d);
    // Through the JSON text, as it travels.
    const auto j = nlohmann::json::parse(entities::ToJson(d).dump());
    EXPECT_EQ(ReadAs(d, [&](auto& out) { return rec::FromJson(j, out); }), d);
  }

  // The activity date is zero, so the document lacks its key while JSON carries the year 1 text.
  // Both readings must end in the same zero instant.
  entities::GaugeCalibre g{"SG-7", {0.5, 2.25}, kTestTime, {}};
  Doc doc;
  ASSERT_THAT(rec::ToBson(g, doc.get()), IsOk());
  entities::GaugeCalibre back;
  ASSERT_THAT(rec::FromBson(doc.get(), back), IsOk());
  EXPECT_EQ(back, g);
  ASSERT_THAT(rec::FromJson(nlohmann::json::parse(rec::ToJson(g).dump()), back), IsOk());
  EXPECT_EQ(back, g);
}

// The keys around the wrong one are chosen to show where the reading stops: "hp_gas_min" comes
// before "hp_max" and "hp_min" after it.
TEST(DeviceRecords, StrictDocumentReadingStopsAtAWrongType) {
  // A stored measure card whose "hp_max" is a text: the typed read stops
  // there with an error naming the key; the keys before it are kept.
  Doc doc = Parse(R"({"_id": {"$oid": "65e1a0000000000000000001"}, "name": "m", "type": "measure",
      "hp_gas_min": 7.5, "hp_max": "x", "hp_min": 9.5})");
  entities::ModuleMeasure m;
  auto err = rec::FromBson(doc.get(), m);
  ASSERT_THAT(err, Not(IsOk()));
  // Just the key name is required in the message, so its wording can change without breaking the
  // test.
  EXPECT_THAT(err.message(), ::testing::HasSubstr("hp_max"));
  EXPECT_EQ(m.Device.Name, "m");
  EXPECT_EQ(m.HpGasMin, 7.5);
  // The document has 9.5 here, but the reading ended at "hp_max", so the field still has its
  // default. A caller that gets an error therefore holds a partly filled record.
  EXPECT_EQ(m.HpMin, 0);
}

}  // namespace
}  // namespace entities_test
