// The stored shape, JSON form and log text of Alarm and PendingMessage,
// checked against documents written by hand.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "bson_text.h"
#include "entities/alarm.h"
#include "entities/pending_message.h"
#include "lib_util/log/format.h"

namespace record_test {
namespace {

using entities::Alarm;
using entities::PendingMessage;
using lib_util::Instant;
namespace rec = lib_util::record;

// The 123 ms show that a fraction survives each form, while kEnd falls on a whole second and so
// prints without one.
const Instant kStart = Instant::FromUnixMillis(1709287200123);  // 2024-03-01T10:00:00.123Z
const Instant kEnd = Instant::FromUnixMillis(1709290800000);    // 2024-03-01T11:00:00Z

// Writes r to a new document and returns its Canon text, to compare with CanonOf on JSON written
// by hand. The error ToBson returns is true on failure. EXPECT is needed here because ASSERT
// returns no value and can't be used in a function that returns a string.
std::string Stored(const auto& r) {
  Doc d;
  EXPECT_FALSE(rec::ToBson(r, d.get()));
  return Canon(d.get());
}

// AckId and EndTime keep their defaults, and the tests count on that for the forms of an empty id
// and a zero end. Those that need them set change their own copy.
Alarm ActiveAlarm() {
  Alarm a;
  a.Name = "low level";
  a.Code = 103;
  a.StartTime = kStart;
  a.SourceId = "src-1";
  a.TargetId = "unit-1";
  a.Message = "tank low";
  a.EvtSourceId = "evt-1";
  return a;
}

TEST(AlarmRecord, StoredShape) {
  // Active: "ackid" written although empty, no "end_time".
  EXPECT_EQ(Stored(ActiveAlarm()),
            CanonOf(R"({"ackid": "", "name": "low level", "code": {"$numberInt": "103"},
      "start_time": {"$date": {"$numberLong": "1709287200123"}},
      "source_id": "src-1", "target_id": "unit-1", "message": "tank low",
      "evt_source_id": "evt-1"})"));

  // Ended, with a code beyond 32 bits.
  Alarm ended = ActiveAlarm();
  ended.AckId = "ack-9";
  // The stored integer type follows the value: 103 fits in 32 bits and becomes $numberInt, while
  // 5000000000 exceeds 2147483647 and becomes $numberLong.
  ended.Code = 5000000000;
  ended.EndTime = kEnd;
  EXPECT_EQ(Stored(ended),
            CanonOf(R"({"ackid": "ack-9", "name": "low level",
      "code": {"$numberLong": "5000000000"},
      "start_time": {"$date": {"$numberLong": "1709287200123"}},
      "end_time": {"$date": {"$numberLong": "1709290800000"}},
      "source_id": "src-1", "target_id": "unit-1", "message": "tank low",
      "evt_source_id": "evt-1"})"));

  // The empty alarm: the zero start instant is written, the zero end is not.
  EXPECT_EQ(Stored(Alarm{}), CanonOf(R"({"ackid": "", "name": "", "code": {"$numberInt": "0"},
      "start_time": {"$date": {"$numberLong": "-62135596800000"}},
      "source_id": "", "target_id": "", "message": "", "evt_source_id": ""})"));
}

TEST(AlarmRecord, ReadsBackWhatWasStoredAndAcceptsNullEnd) {
  Alarm a = ActiveAlarm();
  a.EndTime = kEnd + std::chrono::microseconds(700);  // finer than stored
  Doc d;
  ASSERT_FALSE(rec::ToBson(a, d.get()));
  Alarm back;
  ASSERT_FALSE(rec::FromBson(d.get(), back));
  // Dates are stored in whole milliseconds, so 1709290800000.7 comes back as 1709290800000. The
  // expected alarm has to lose its 700 microseconds before the two are compared.
  a.EndTime = kEnd;
  EXPECT_EQ(back, a);

  Doc stored = Parse(R"({"_id": {"$oid": "65e1a0000000000000000001"}, "ackid": "",
      "name": "n", "code": {"$numberLong": "103"}, "end_time": null})");
  // The target still holds the alarm read above, so the zero times below prove that FromBson
  // resets fields: a null "end_time" and an absent "start_time" both give the zero instant, not
  // the old value. The extra "_id" is no error, and a 64-bit 103 reads like a 32-bit one.
  ASSERT_FALSE(rec::FromBson(stored.get(), back));
  EXPECT_EQ(back.Code, 103);
  EXPECT_TRUE(back.EndTime.IsZero());
  EXPECT_TRUE(back.StartTime.IsZero());
}

// JSON differs from the stored form in three ways: the id's key is "ack_id", it is left out while
// empty, and a zero end time is written as year one. The dump is compared as text, so the order of
// the keys counts too.
TEST(AlarmRecord, JsonForm) {
  EXPECT_EQ(rec::ToJson(ActiveAlarm()).dump(),
            R"({"name":"low level","code":103,"start_time":"2024-03-01T10:00:00.123Z",)"
            R"("end_time":"0001-01-01T00:00:00Z","source_id":"src-1","target_id":"unit-1",)"
            R"("message":"tank low","evt_source_id":"evt-1"})");
  Alarm a = ActiveAlarm();
  a.AckId = "ack-9";
  a.EndTime = kEnd;
  auto j = rec::ToJson(a);
  EXPECT_EQ(j.begin().key(), "ack_id");
  EXPECT_EQ(j["end_time"], "2024-03-01T11:00:00Z");
  Alarm back;
  ASSERT_FALSE(rec::FromJson(j, back));
  // Equality holds without trimming because kStart and kEnd have nothing finer than a millisecond.
  EXPECT_EQ(back, a);
}

TEST(AlarmRecord, LogText) {
  Alarm a = ActiveAlarm();
  // The empty AckId prints as nothing but keeps its separator, hence the space after the opening
  // brace.
  EXPECT_EQ(lib_util::log::Print("Save Alarm:", a),
            "Save Alarm:{ low level 103 2024-03-01 10:00:00.123 +0000 UTC "
            "0001-01-01 00:00:00 +0000 UTC src-1 unit-1 tank low evt-1}");
  EXPECT_EQ(lib_util::log::Format("%+v", a),
            "{AckId: Name:low level Code:103 StartTime:2024-03-01 10:00:00.123 +0000 UTC "
            "EndTime:0001-01-01 00:00:00 +0000 UTC SourceId:src-1 TargetId:unit-1 "
            "Message:tank low EvtSourceId:evt-1}");
}

TEST(PendingMessageRecord, StoredShape) {
  // Every key is left out while empty; "do_not_retry" is stored only when true.
  EXPECT_EQ(Stored(PendingMessage{}), CanonOf("{}"));

  PendingMessage m{"evt-1", "alerts", kStart, false};
  const std::string queued = R"({"id": "evt-1", "type": "alerts",
      "time_stamp": {"$date": {"$numberLong": "1709287200123"}}})";
  EXPECT_EQ(Stored(m), CanonOf(queued));

  m.DoNotRetry = true;
  EXPECT_EQ(Stored(m), CanonOf(R"({"id": "evt-1", "type": "alerts",
      "time_stamp": {"$date": {"$numberLong": "1709287200123"}}, "do_not_retry": true})"));

  // Each key is judged by its own value, so an empty Type, a zero TimeStamp and a false DoNotRetry
  // drop out while Id stays.
  PendingMessage id_only{"evt-2", "", Instant(), false};
  EXPECT_EQ(Stored(id_only), CanonOf(R"({"id": "evt-2"})"));
}

TEST(PendingMessageRecord, ReadsBackAndIgnoresOtherKeys) {
  PendingMessage m{"evt-1", "alerts", kStart, true};
  Doc d;
  ASSERT_FALSE(rec::ToBson(m, d.get()));
  PendingMessage back;
  ASSERT_FALSE(rec::FromBson(d.get(), back));
  EXPECT_EQ(back, m);

  Doc other = Parse(R"({"_id": {"$oid": "65e1a0000000000000000001"}, "id": "x",
      "payload": {"a": 1}})");
  // The target still holds "evt-1", "alerts", kStart and true from the first read; absent keys
  // must set those fields back to their defaults.
  ASSERT_FALSE(rec::FromBson(other.get(), back));
  EXPECT_EQ(back, (PendingMessage{"x", "", Instant(), false}));

  Doc flagged_wrong = Parse(R"({"id": "x", "do_not_retry": "yes"})");
  auto err = rec::FromBson(flagged_wrong.get(), back);
  ASSERT_TRUE(err);
  // Text in place of a boolean is an error, not a true value, and the message has to name the key
  // at fault.
  EXPECT_THAT(err.message(), ::testing::HasSubstr("do_not_retry"));
  EXPECT_EQ(back.Id, "x");
}

TEST(PendingMessageRecord, JsonForm) {
  // JSON never leaves out an instant, even the zero one.
  EXPECT_EQ(rec::ToJson(PendingMessage{}).dump(), R"({"time_stamp":"0001-01-01T00:00:00Z"})");
  EXPECT_EQ(rec::ToJson(PendingMessage{"evt-1", "alerts", kStart, true}).dump(),
            R"({"id":"evt-1","type":"alerts","time_stamp":"2024-03-01T10:00:00.123Z",)"
            R"("do_not_retry":true})");
}

// Unlike the stored and JSON forms, the log text shows a false DoNotRetry as well.
TEST(PendingMessageRecord, LogText) {
  PendingMessage m{"evt-1", "alerts", kStart, false};
  EXPECT_EQ(lib_util::log::Format("Save Pending Message :%v", m),
            "Save Pending Message :{evt-1 alerts 2024-03-01 10:00:00.123 +0000 UTC false}");
  EXPECT_EQ(lib_util::log::Format("%+v", m),
            "{Id:evt-1 Type:alerts TimeStamp:2024-03-01 10:00:00.123 +0000 UTC DoNotRetry:false}");
}

}  // namespace
}  // namespace record_test
