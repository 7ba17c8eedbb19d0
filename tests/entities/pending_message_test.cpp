// The stored shape, JSON form and log text of PendingMessage, checked against
// documents written by hand.
#include "entities/pending_message.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "entities/alarm.h"
#include "lib_util/log/format.h"
#include "support/bson_text.h"
#include "support/clock.h"
#include "support/error_matchers.h"

using test_support::IsOk;
using testing::Not;

namespace entities_test {
namespace {

using test_support::CanonOf;
using test_support::Doc;
using test_support::DocumentOf;
using test_support::kTestTime;
using test_support::Parse;

using entities::PendingMessage;
using lib_util::Instant;
namespace rec = lib_util::record;

// Builds PendingMessage values by position (id, type, instant, retry flag) and compares what the
// record functions make of them with literal text. The same instant runs through the tests in
// three spellings: 1709287200123 milliseconds when stored, 2024-03-01T10:00:00.123Z in JSON, and a
// spaced UTC form in logs. One test also reads documents back, reusing a single target so that
// values left over from an earlier read would show.
TEST(PendingMessageRecord, StoredShape) {
  // Every key is left out while empty; "do_not_retry" is stored only when true.
  EXPECT_EQ(DocumentOf(PendingMessage{}), CanonOf("{}"));

  PendingMessage m{"evt-1", "alerts", kTestTime, false};
  const std::string queued = R"({"id": "evt-1", "type": "alerts",
      "time_stamp": {"$date": {"$numberLong": "1709287200123"}}})";
  EXPECT_EQ(DocumentOf(m), CanonOf(queued));

  m.DoNotRetry = true;
  EXPECT_EQ(DocumentOf(m), CanonOf(R"({"id": "evt-1", "type": "alerts",
      "time_stamp": {"$date": {"$numberLong": "1709287200123"}}, "do_not_retry": true})"));

  // A zero Instant counts as empty in the stored form, so the time goes missing along with the
  // type and the id is left alone.
  PendingMessage id_only{"evt-2", "", Instant(), false};
  EXPECT_EQ(DocumentOf(id_only), CanonOf(R"({"id": "evt-2"})"));
}

TEST(PendingMessageRecord, ReadsBackAndIgnoresOtherKeys) {
  PendingMessage m{"evt-1", "alerts", kTestTime, true};
  Doc d;
  ASSERT_THAT(rec::ToBson(m, d.get()), IsOk());
  PendingMessage back;
  ASSERT_THAT(rec::FromBson(d.get(), back), IsOk());
  EXPECT_EQ(back, m);

  // The target still holds "alerts", a time and a true flag from the read before, so the expected
  // result shows that absent keys reset their fields. The two unknown keys cause no error.
  Doc other = Parse(R"({"_id": {"$oid": "65e1a0000000000000000001"}, "id": "x",
      "payload": {"a": 1}})");
  ASSERT_THAT(rec::FromBson(other.get(), back), IsOk());
  EXPECT_EQ(back, (PendingMessage{"x", "", Instant(), false}));

  // A string where a boolean belongs makes the read fail, and the message names the key.
  Doc flagged_wrong = Parse(R"({"id": "x", "do_not_retry": "yes"})");
  auto err = rec::FromBson(flagged_wrong.get(), back);
  ASSERT_THAT(err, Not(IsOk()));
  EXPECT_THAT(err.message(), ::testing::HasSubstr("do_not_retry"));
  EXPECT_EQ(back.Id, "x");
}

TEST(PendingMessageRecord, JsonForm) {
  // JSON never leaves out an instant, even the zero one.
  EXPECT_EQ(rec::ToJson(PendingMessage{}).dump(), R"({"time_stamp":"0001-01-01T00:00:00Z"})");
  EXPECT_EQ(rec::ToJson(PendingMessage{"evt-1", "alerts", kTestTime, true}).dump(),
            R"({"id":"evt-1","type":"alerts","time_stamp":"2024-03-01T10:00:00.123Z",)"
            R"("do_not_retry":true})");
}

TEST(PendingMessageRecord, LogText) {
  PendingMessage m{"evt-1", "alerts", kTestTime, false};
  // %v prints the values alone and %+v puts the field name before each. Both show the false flag,
  // which the stored form leaves out.
  EXPECT_EQ(lib_util::log::Format("Save Pending Message :%v", m),
            "Save Pending Message :{evt-1 alerts 2024-03-01 10:00:00.123 +0000 UTC false}");
  EXPECT_EQ(lib_util::log::Format("%+v", m),
            "{Id:evt-1 Type:alerts TimeStamp:2024-03-01 10:00:00.123 +0000 UTC DoNotRetry:false}");
}

}  // namespace
}  // namespace entities_test
