// The stored shape, JSON form and log text of Alarm, checked against
// documents written by hand.
#include "entities/alarm.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "entities/pending_message.h"
#include "lib_util/log/format.h"
#include "support/bson_text.h"
#include "support/clock.h"
#include "support/error_matchers.h"

using test_support::IsOk;

namespace entities_test {
namespace {

using test_support::CanonOf;
using test_support::Doc;
using test_support::DocumentOf;
using test_support::kTestTime;
using test_support::Parse;

using entities::Alarm;
using lib_util::Instant;
namespace rec = lib_util::record;

// Checks how an Alarm is written to a stored document, to JSON and to log text, and how it is read
// back, with the expected results spelled out by hand. The tests start from the same active alarm
// and add an acknowledgement or an end time where they need one. The document and the JSON form
// follow different rules for the key of the acknowledgement and for a zero end time, so each has
// its own expectations.
const Instant kEnd = Instant::FromUnixMillis(1709290800000);  // 2024-03-01T11:00:00Z

// AckId and EndTime keep their defaults, and the zero end time is what makes the alarm active.
Alarm ActiveAlarm() {
  Alarm a;
  a.Name = "low level";
  a.Code = 103;
  a.StartTime = kTestTime;
  a.SourceId = "src-1";
  a.TargetId = "unit-1";
  a.Message = "tank low";
  a.EvtSourceId = "evt-1";
  return a;
}

TEST(AlarmRecord, StoredShape) {
  // Active: "ackid" written although empty, no "end_time".
  EXPECT_EQ(DocumentOf(ActiveAlarm()),
            CanonOf(R"({"ackid": "", "name": "low level", "code": {"$numberInt": "103"},
      "start_time": {"$date": {"$numberLong": "1709287200123"}},
      "source_id": "src-1", "target_id": "unit-1", "message": "tank low",
      "evt_source_id": "evt-1"})"));

  // Ended, with a code beyond 32 bits.
  Alarm ended = ActiveAlarm();
  ended.AckId = "ack-9";
  // This is above 2147483647, the largest 32-bit value, so the code is stored as a 64-bit integer,
  // while 103 and 0 are stored as 32-bit ones.
  ended.Code = 5000000000;
  ended.EndTime = kEnd;
  EXPECT_EQ(DocumentOf(ended), CanonOf(R"({"ackid": "ack-9", "name": "low level",
      "code": {"$numberLong": "5000000000"},
      "start_time": {"$date": {"$numberLong": "1709287200123"}},
      "end_time": {"$date": {"$numberLong": "1709290800000"}},
      "source_id": "src-1", "target_id": "unit-1", "message": "tank low",
      "evt_source_id": "evt-1"})"));

  // The empty alarm: the zero start instant is written, the zero end is not.
  EXPECT_EQ(DocumentOf(Alarm{}), CanonOf(R"({"ackid": "", "name": "", "code": {"$numberInt": "0"},
      "start_time": {"$date": {"$numberLong": "-62135596800000"}},
      "source_id": "", "target_id": "", "message": "", "evt_source_id": ""})"));
}

TEST(AlarmRecord, ReadsBackWhatWasStoredAndAcceptsNullEnd) {
  Alarm a = ActiveAlarm();
  // Stored dates count whole milliseconds, so the 700 microseconds are lost on the way. The
  // expected alarm is therefore set back to kEnd before the comparison.
  a.EndTime = kEnd + std::chrono::microseconds(700);  // finer than stored
  Doc d;
  ASSERT_THAT(rec::ToBson(a, d.get()), IsOk());
  Alarm back;
  ASSERT_THAT(rec::FromBson(d.get(), back), IsOk());
  a.EndTime = kEnd;
  EXPECT_EQ(back, a);

  // Here "code" is 64-bit although 103 would be written as 32-bit, and "_id" belongs to no field;
  // the reader accepts both.
  Doc stored = Parse(R"({"_id": {"$oid": "65e1a0000000000000000001"}, "ackid": "",
      "name": "n", "code": {"$numberLong": "103"}, "end_time": null})");
  ASSERT_THAT(rec::FromBson(stored.get(), back), IsOk());
  EXPECT_EQ(back.Code, 103);
  // The record still held the previous alarm when it was read into, so the zero times show that a
  // null "end_time" and an absent "start_time" both clear the old values.
  EXPECT_TRUE(back.EndTime.IsZero());
  EXPECT_TRUE(back.StartTime.IsZero());
}

TEST(AlarmRecord, JsonForm) {
  // In JSON an empty acknowledgement is left out and a zero end time is written, the reverse of
  // the stored document.
  EXPECT_EQ(rec::ToJson(ActiveAlarm()).dump(),
            R"({"name":"low level","code":103,"start_time":"2024-03-01T10:00:00.123Z",)"
            R"("end_time":"0001-01-01T00:00:00Z","source_id":"src-1","target_id":"unit-1",)"
            R"("message":"tank low","evt_source_id":"evt-1"})");
  Alarm a = ActiveAlarm();
  a.AckId = "ack-9";
  a.EndTime = kEnd;
  auto j = rec::ToJson(a);
  // The key is "ack_id" here but "ackid" in the document, and it comes first once it has a value.
  EXPECT_EQ(j.begin().key(), "ack_id");
  EXPECT_EQ(j["end_time"], "2024-03-01T11:00:00Z");
  Alarm back;
  ASSERT_THAT(rec::FromJson(j, back), IsOk());
  EXPECT_EQ(back, a);
}

TEST(AlarmRecord, LogText) {
  Alarm a = ActiveAlarm();
  // Print gives the values alone, separated by spaces. The empty AckId still takes its place,
  // hence the space right after the brace.
  EXPECT_EQ(lib_util::log::Print("Save Alarm:", a),
            "Save Alarm:{ low level 103 2024-03-01 10:00:00.123 +0000 UTC "
            "0001-01-01 00:00:00 +0000 UTC src-1 unit-1 tank low evt-1}");
  // "%+v" puts the field name before each value, so the empty AckId shows as "AckId:" with nothing
  // behind it.
  EXPECT_EQ(lib_util::log::Format("%+v", a),
            "{AckId: Name:low level Code:103 StartTime:2024-03-01 10:00:00.123 +0000 UTC "
            "EndTime:0001-01-01 00:00:00 +0000 UTC SourceId:src-1 TargetId:unit-1 "
            "Message:tank low EvtSourceId:evt-1}");
}

}  // namespace
}  // namespace entities_test
