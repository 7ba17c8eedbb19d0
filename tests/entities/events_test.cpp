// Event: stored shape and JSON form against documents written by hand, the
// always-written extra-info sub-documents, the any-values of a configuration
// change, and the event codes table.
#include "entities/events.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "entities/advice.h"
#include "support/error_matchers.h"
#include "support/record_shape.h"

using test_support::IsOk;
using testing::Not;

namespace entities_test {
namespace {

using test_support::DocToRead;
using test_support::DocumentOf;
using test_support::ExpectRoundTrip;
using test_support::T;
using test_support::Want;
using test_support::WantJson;
namespace rec = lib_util::record;

using entities::ConfigChange;
using entities::Event;
using entities::EventLog;
using lib_util::record::Any;

// Fills the fields with values other than their defaults, so keys that are left out when empty
// show up as well. The stored-shape, JSON and round-trip tests share it, so a value changed here
// must also be changed in both expected documents.
Event FullEvent() {
  Event e;
  e.ExtraInfo.ConfigChange = {"hp_consign", Any(12.5), Any("on"), "e-1"};
  e.ExtraInfo.AlarmsOutput = {25.5, 20};
  e.ExtraInfo.LeakInfo = {T(500), "slow", 3.5};
  e.ExtraInfo.InternalEvent = {"sync"};
  e.ExtraInfo.UserId = 42;
  e.AckId = "ack-1";
  e.Id = "ev-1";
  e.DateTime = T(1);
  e.Name = "Reboot";
  e.Code = entities::EVENT_REBOOT;
  e.SourceId = "controller";
  e.TargetId = "u-1";
  e.Message = "rebooted";
  e.GeneratedBy = "system";
  e.GeneratedFor = "tech";
  // 5000000000 is above the signed 32-bit maximum of 2147483647, so a field or conversion narrowed
  // to 32 bits would fail the comparisons.
  e.GeneratedForInt = 5000000000;
  return e;
}

// Compares whole documents, so a missing key fails just as a wrong value does. Times stand in the
// expected text as markers: @T500 pairs with T(500), which is 500 ms after 2024-03-01T10:00:00Z,
// and @Z pairs with a time that was never set.
TEST(EventRecord, StoredShape) {
  // The empty event: four empty sub-documents, "ackid" written although empty,
  // no "generated_for" / "generated_for_int".
  EXPECT_EQ(DocumentOf(Event{}), Want(R"({"extra_info": {"config_change": {},
    "alarms_output": {}, "leak_info": {}, "internal_event": {}},
  "ackid": "", "id": "", "date_time": @Z, "name": "", "code": 0, "source_id": "",
  "target_id": "", "message": "", "generated_by": ""})"));

  // With all values set, the optional keys appear too: user_id, generated_for and
  // generated_for_int. The last is expected as a 64-bit element, while the code 5011 is a plain
  // number.
  EXPECT_EQ(DocumentOf(FullEvent()), Want(R"({"extra_info": {
    "config_change": {"parameter": "hp_consign", "old_value": 12.5, "new_value": "on",
      "for_engine": "e-1"},
    "alarms_output": {"alarm_value": 25.5, "alarm_limit": 20.0},
    "leak_info": {"date_time": @T500, "leak": "slow", "added_charge": 3.5},
    "internal_event": {"event_type": "sync"}, "user_id": 42},
  "ackid": "ack-1", "id": "ev-1", "date_time": @T1, "name": "Reboot", "code": 5011,
  "source_id": "controller", "target_id": "u-1", "message": "rebooted",
  "generated_by": "system", "generated_for": "tech",
  "generated_for_int": {"$numberLong": "5000000000"}})"));
}

TEST(EventRecord, JsonForm) {
  // The two forms omit different things. JSON drops an empty acknowledgement id that the stored
  // form keeps, but writes the empty strings, nulls and year-1 date of config_change and leak_info
  // that the stored form drops. An empty alarms_output or internal_event is {} in both.
  EXPECT_EQ(rec::ToJson(Event{}).dump(), WantJson(R"({"extra_info": {
    "config_change": {"parameter": "", "old_value": null, "new_value": null, "for_engine": ""},
    "alarms_output": {},
    "leak_info": {"date_time": "0001-01-01T00:00:00Z", "leak": "", "added_charge": 0.0},
    "internal_event": {}},
  "id": "", "date_time": "0001-01-01T00:00:00Z", "name": "", "code": 0, "source_id": "",
  "target_id": "", "message": "", "generated_by": ""})"));

  // The acknowledgement id has a different key in each form: "ack_id" here, "ackid" in the stored
  // document. Renaming one to match the other would break readers of that form.
  EXPECT_EQ(rec::ToJson(FullEvent()).dump(), WantJson(R"({"extra_info": {
    "config_change": {"parameter": "hp_consign", "old_value": 12.5, "new_value": "on",
      "for_engine": "e-1"},
    "alarms_output": {"alarm_value": 25.5, "alarm_limit": 20.0},
    "leak_info": {"date_time": "2024-03-01T10:00:00.5Z", "leak": "slow", "added_charge": 3.5},
    "internal_event": {"event_type": "sync"}, "user_id": 42},
  "ack_id": "ack-1", "id": "ev-1", "date_time": "2024-03-01T10:00:00.001Z", "name": "Reboot",
  "code": 5011, "source_id": "controller", "target_id": "u-1", "message": "rebooted",
  "generated_by": "system", "generated_for": "tech", "generated_for_int": 5000000000})"));
}

// An any-value must come back as the kind that went in: 3 stays a small integer, 5000000000 needs
// a 64-bit element, and lists and documents keep the types of their members. Each case is written,
// read back from the handwritten text, and then sent through a full round trip.
TEST(EventRecord, ConfigChangeValuesKeepTheirElementTypes) {
  // clang-format off
  struct Case {
    const char* label;
    Any value;
    const char* stored;  // the "config_change" document with the value as "old_value"
  } cases[] = {
      {"nothing", Any(), R"({"parameter": "p"})"},
      {"double", Any(12.5), R"({"parameter": "p", "old_value": 12.5})"},
      {"text", Any("on"), R"({"parameter": "p", "old_value": "on"})"},
      {"small whole", Any(3), R"({"parameter": "p", "old_value": 3})"},
      {"large whole", Any(int64_t{5000000000}),
       R"({"parameter": "p", "old_value": {"$numberLong": "5000000000"}})"},
      {"boolean", Any(false), R"({"parameter": "p", "old_value": false})"},
      {"list", Any(Any::Array{Any(1), Any("a")}), R"({"parameter": "p", "old_value": [1, "a"]})"},
      {"document", Any(Any::Document{{"min", Any(2)}, {"max", Any(8.5)}}),
       R"({"parameter": "p", "old_value": {"min": 2, "max": 8.5}})"},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Names the case in failure output, since the expectations below are shared by all rows.
    SCOPED_TRACE(c.label);
    // The new value and the engine are left empty, so their keys are absent from the expected
    // documents. In the "nothing" row the old value is missing for the same reason.
    ConfigChange change{"p", c.value, Any(), ""};
    EXPECT_EQ(DocumentOf(change), Want(c.stored));
    ConfigChange back;
    // Reads from the handwritten document rather than from the output of the write above, so a
    // mistake made alike in writing and reading cannot cancel itself out.
    ASSERT_THAT(rec::FromBson(DocToRead(c.stored).get(), back), IsOk());
    EXPECT_EQ(back, change);
    ExpectRoundTrip(change, c.label);
  }
}

// Covers two sides of reading: an unknown key such as _id is passed over, while a known key with a
// value of the wrong type is an error.
TEST(EventRecord, ReadingIgnoresTheDatabaseIdAndWrongTypesFail) {
  Event e;
  ASSERT_THAT(rec::FromBson(DocToRead(R"({"_id": {"$oid": "65e1a0000000000000000001"},
      "id": "ev-1", "code": {"$numberLong": "103"}, "target_id": "u-1"})")
                                .get(),
                            e),
              IsOk());
  EXPECT_EQ(e.Id, "ev-1");
  // The document holds 103 as a 64-bit element, although a code is written as a plain integer, so
  // reading accepts the wider type when the number fits.
  EXPECT_EQ(e.Code, entities::EVENT_LOW_LEVEL_ALARM);
  EXPECT_EQ(e.TargetId, "u-1");
  // The document has no extra_info at all, which leaves the default sub-documents and is no
  // failure.
  EXPECT_EQ(e.ExtraInfo, entities::ExtraInfo{});

  auto err = rec::FromBson(DocToRead(R"({"extra_info": {"leak_info": {"leak": 3}}})").get(), e);
  ASSERT_THAT(err, Not(IsOk()));
  // The message carries the dotted path from the root, so a bad value three levels down can be
  // located.
  EXPECT_THAT(err.message(), ::testing::HasSubstr("extra_info.leak_info.leak"));
}

TEST(EventRecord, RoundTrips) {
  Event sparse;
  sparse.Id = "ev-2";
  sparse.Code = entities::EVENT_FIRST_START;
  // Sets a single nested value, itself a document, among empty neighbours. This checks that a lone
  // any-value survives when the keys around it are omitted.
  sparse.ExtraInfo.ConfigChange.NewValue = Any(Any::Document{{"k", Any(true)}});
  struct Case {
    const char* label;
    Event event;
  } cases[] = {{"empty", Event{}}, {"full", FullEvent()}, {"sparse", sparse}};
  // The label goes along with each event so that a failing round trip can be told from the others.
  for (const auto& c : cases) ExpectRoundTrip(c.event, c.label);
}

// Pins names and numbers by hand. Stored events carry only the number, so renumbering a code would
// change the meaning of records already written.
TEST(EventCodes, TheFiftyTwoCodesWithTheirNumbers) {
  const std::vector<std::pair<std::string_view, EventLog>> want = {
      {"EVENT_FIRST_START", 0},
      {"EVENT_ACKNOWLEDGMENT", 1},
      {"EVENT_UNIT_START", 4},
      {"EVENT_STATISTIC_3DAYS_ALARM", 100},
      {"EVENT_LOW_LEVEL_ALARM", 103},
      {"EVENT_EXTERNAL_TEMP", 104},
      {"EVENT_INPUT_TEMP", 105},
      {"EVENT_OUTPUT_TEMP", 106},
      {"EVENT_SUCTION_TEMP", 107},
      {"EVENT_DEFAULT_STRAIN_GAUGE", 109},
      {"EVENT_DEFAULT_HP", 110},
      {"EVENT_DEFAULT_LP", 111},
      {"EVENT_DEFAULT_COM_MEASURE", 112},
      {"EVENT_RESTART_COM", 114},
      {"EVENT_DEFAULT_COM_HPF", 115},
      {"EVENT_DEFAULT_COM_ENERGY", 116},
      {"EVENT_DISCHARGE_TEMP", 120},
      {"EVENT_DEFAULT_NETWORK", 122},
      {"EVENT_LOW_LEVEL_ALARM_PUMPDOWN", 123},
      {"EVENT_DEFAUT_COM_ENERGIE_0", 124},
      {"EVENT_DEFAUT_COM_ENERGIE_1", 125},
      {"EVENT_DEFAUT_COM_ENERGIE_2", 126},
      {"EVENT_DEFAULT_HP_GAS", 127},
      {"EVENT_TECHNICIAN_START", 128},
      {"EVENT_TECHNICIAN_STOP", 129},
      {"EVENT_GPIO_DEFAULT", 130},
      {"EVENT_RELEARNING", 131},
      {"EVENT_RECALCULATION", 132},
      {"EVENT_WRITE_CONFIG", 133},
      {"EVENT_USER_LOG_IN", 135},
      {"EVENT_USER_LOG_OUT", 136},
      {"EVENT_INTERNAL", 137},
      {"EVENT_STATISTIC_3DAYS_ALARM_VORLIX", 138},
      {"EVENT_ERROR_SYNCHRO", 140},
      {"EVENT_ERROR_CPU_TEMP", 141},
      {"EVENT_DATA_WRITE_ERROR", 201},
      {"EVENT_RELAY_TESTING", 205},
      {"EVENT_LEDS_FLASHING", 206},
      {"EVENT_TARE_CHANGE", 1009},
      {"EVENT_CHANGE_TO_PUMPDOWN", 1030},
      {"EVENT_LOG_CONSULTATION", 4001},
      {"EVENT_SEND_INFO", 5003},
      {"EVENT_RESTART_MODULS", 5005},
      {"EVENT_RESET_MEASURE", 5006},
      {"EVENT_RESET_HPF", 5008},
      {"EVENT_RESET_ENERGY", 5009},
      {"EVENT_FLASH_MODULS", 5010},
      {"EVENT_REBOOT", 5011},
      {"EVENT_RECOVERING", 5015},
      {"EVENT_FACTORY_RESET", 5016},
      {"EVENT_NEW_KIT", 9000},
      {"EVENT_PRESSURE_PROBES_CALIBRATION", 9001},
  };
  // Guards the handwritten list itself, so a row dropped here is reported as such before the
  // tables are compared.
  ASSERT_EQ(want.size(), 52u);
  std::vector<std::pair<std::string_view, EventLog>> have(entities::kEventCodes.begin(),
                                                          entities::kEventCodes.end());
  // Vector equality also compares order, so a new code must be put at the same position in both
  // lists.
  EXPECT_EQ(have, want);

  // The constants themselves.
  EXPECT_EQ(entities::EVENT_FIRST_START, 0);
  // The table comparison covers pairs of name and number; these lines check a sample of the named
  // constants directly, with the lowest, 0, and the highest, 9001, among them.
  EXPECT_EQ(entities::EVENT_STATISTIC_3DAYS_ALARM, 100);
  EXPECT_EQ(entities::EVENT_DEFAUT_COM_ENERGIE_2, 126);
  EXPECT_EQ(entities::EVENT_STATISTIC_3DAYS_ALARM_VORLIX, 138);
  EXPECT_EQ(entities::EVENT_REBOOT, 5011);
  EXPECT_EQ(entities::EVENT_PRESSURE_PROBES_CALIBRATION, 9001);

  // A set keeps one copy of each number. If two names shared 5011, for example, 52 rows would give
  // only 51 members.
  std::set<EventLog> numbers;
  for (const auto& [name, code] : entities::kEventCodes) numbers.insert(code);
  EXPECT_EQ(numbers.size(), 52u) << "two names share a number";
}

}  // namespace
}  // namespace entities_test
