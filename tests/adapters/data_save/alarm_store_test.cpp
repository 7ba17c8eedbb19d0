/*
 * Exercises alarm storage: alarms reach the "alerts" collection through SaveAlarm or as raw
 * documents, then come back through the list calls or a raw find. The tests label their alarms
 * with distinct EvtSourceId values and compare the sets of labels that a list returns. Saving,
 * filtering and deleting run on the fixture's context, while the death test builds its own context
 * on an address that does not answer, because a failed find ends the process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "lib_util/log/capture_sink.h"
#include "support/clock.h"
#include "support/error_matchers.h"
#include "support/store_fixture.h"

using test_support::IsOk;
using testing::Not;

namespace data_save_test {

namespace mongo = data_save::mongo;
using data_save::mongoCtx;
using test_support::StoreTest;

namespace {

using entities::Alarm;
using lib_util::Instant;
using test_support::BsonDoc;
using test_support::Keys;
using test_support::TypeOf;
using test_support::ValueJson;

using test_support::kTestTime;

// EndTime stays at its default, which the store takes as no end, so the alarm is active until a
// test sets one.
Alarm MakeAlarm(int64_t code, Instant start, std::string target, std::string evt) {
  Alarm a;
  a.Name = "low level";
  a.Code = code;
  a.StartTime = start;
  a.SourceId = "gauge-1";
  a.TargetId = std::move(target);
  a.Message = "receiver below limit";
  a.EvtSourceId = std::move(evt);
  return a;
}

// A set makes the comparison independent of the order in which the store lists alarms. Equal
// labels collapse into one, so a test that depends on the number of records checks the size too.
std::set<std::string> EvtIds(const std::vector<Alarm>& alarms) {
  std::set<std::string> out;
  for (const auto& a : alarms) out.insert(a.EvtSourceId);
  return out;
}

class AlarmStoreTest : public StoreTest {};

TEST_F(AlarmStoreTest, StoredShapeOfAnActiveAndAnEndedAlarm) {
  // The code 5000000000 is above 2147483647, the largest 32-bit value, so it has to be stored as a
  // 64-bit integer.
  Alarm a = MakeAlarm(5000000000, kTestTime, "u1", "e1");
  ASSERT_THAT(ctx->SaveAlarm(a), IsOk());
  auto docs = raw.Find(db, "alerts");
  ASSERT_EQ(docs.size(), 1u);
  // An update upsert: MongoDB 5.0 and later create the $set fields in
  // lexicographic order, so only the set of keys is the store's to decide.
  std::vector<std::string> keys = Keys(docs[0]);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"_id",
                                      "ackid",
                                      "code",
                                      "evt_source_id",
                                      "message",
                                      "name",
                                      "source_id",
                                      "start_time",
                                      "target_id"}))
      << "every key of the record but end_time";
  EXPECT_EQ(TypeOf(docs[0], "code"), BSON_TYPE_INT64);
  EXPECT_EQ(TypeOf(docs[0], "start_time"), BSON_TYPE_DATE_TIME);
  // The two unset fields are treated differently: ackid is written as an empty string, while
  // end_time is left out altogether.
  EXPECT_EQ(ValueJson(docs[0], "ackid"), "\"\"");

  Alarm ended = MakeAlarm(7, kTestTime, "u1", "e2");
  ended.EndTime = kTestTime + std::chrono::minutes(5);
  ASSERT_THAT(ctx->SaveAlarm(ended), IsOk());
  auto ended_doc = raw.Find(db, "alerts", BsonDoc().Text("evt_source_id", "e2"));
  ASSERT_EQ(ended_doc.size(), 1u);
  // The stored width follows the value: 7 fits in 32 bits, although the field in the record is 64
  // bits wide.
  EXPECT_EQ(TypeOf(ended_doc[0], "code"), BSON_TYPE_INT32);
  EXPECT_EQ(TypeOf(ended_doc[0], "end_time"), BSON_TYPE_DATE_TIME);
}

// The first three saves share code 103 and the same start, so they update one document. The fourth
// differs only in its start and adds a second one, which gives two records in all.
TEST_F(AlarmStoreTest, SaveIsKeyedByCodeAndStartAndNeverClearsAnEnd) {
  Alarm a = MakeAlarm(103, kTestTime, "u1", "e1");
  ASSERT_THAT(ctx->SaveAlarm(a), IsOk());
  a.Message = "second";
  a.EndTime = kTestTime + std::chrono::hours(1);
  ASSERT_THAT(ctx->SaveAlarm(a), IsOk());
  a.EndTime = Instant();  // saved again as active: the stored end stays
  a.Message = "third";
  ASSERT_THAT(ctx->SaveAlarm(a), IsOk());
  // One millisecond is the finest step a BSON date can hold, so this is the nearest start that
  // still makes a different key.
  ASSERT_THAT(ctx->SaveAlarm(MakeAlarm(103, kTestTime + std::chrono::milliseconds(1), "u1", "e2")),
              IsOk());

  auto [all, err] = ctx->ListAlarms();
  ASSERT_THAT(err, IsOk());
  ASSERT_EQ(all.size(), 2u);
  auto [active, err2] = ctx->ListActiveAlarms();
  ASSERT_THAT(err2, IsOk());
  // The last save of e1 carried no end, but the stored one still counts, so only e2 is active.
  EXPECT_EQ(EvtIds(active), (std::set<std::string>{"e2"}));
  for (const auto& x : all) {
    if (x.EvtSourceId == "e1") {
      EXPECT_EQ(x.Message, "third");
      EXPECT_EQ(x.EndTime, kTestTime + std::chrono::hours(1));
      EXPECT_EQ(x.StartTime, kTestTime);
    }
  }
}

TEST_F(AlarmStoreTest, ActiveMeansNoEndNullEndOrZeroEnd) {
  // Builds a new document without end_time on each call, so a case can append its own form of the
  // field. The first two characters of the label become the target: "u1-missing" belongs to "u1".
  auto base = [&](const char* evt) {
    BsonDoc d;
    d.Text("ackid", "").Text("name", "n").Int32("code", 1).Time("start_time", kTestTime);
    d.Text("target_id", std::string(evt).substr(0, 2)).Text("evt_source_id", evt);
    return d;
  };
  // Raw inserts are needed here: SaveAlarm leaves end_time out when there is no end, so the null
  // and zero forms would not come from it.
  raw.Insert(db, "alerts", base("u1-missing"));
  raw.Insert(db, "alerts", base("u1-null").Null("end_time"));
  raw.Insert(db, "alerts", base("u1-zero").Time("end_time", Instant()));
  raw.Insert(db, "alerts", base("u1-ended").Time("end_time", kTestTime));
  raw.Insert(db, "alerts", base("u2-missing"));

  EXPECT_EQ(EvtIds(ctx->ListActiveAlarms().first),
            (std::set<std::string>{"u1-missing", "u1-null", "u1-zero", "u2-missing"}));
  EXPECT_EQ(EvtIds(ctx->ListActiveAlarmsForTarget("u1").first),
            (std::set<std::string>{"u1-missing", "u1-null", "u1-zero"}));
  // Listing by a field does not look at the end, so the ended alarm of u1 is included.
  EXPECT_EQ(EvtIds(ctx->ListAlarmsBy("target_id", "u1").first),
            (std::set<std::string>{"u1-missing", "u1-null", "u1-zero", "u1-ended"}));
}

TEST_F(AlarmStoreTest, ListByCodeConvertsTheValueAndRefusesOperators) {
  ASSERT_THAT(ctx->SaveAlarm(MakeAlarm(103, kTestTime, "u1", "e103")), IsOk());
  ASSERT_THAT(ctx->SaveAlarm(MakeAlarm(104, kTestTime, "u1", "e104")), IsOk());

  // The code is stored as a number, so the text "103" matches only once it has been converted.
  auto [by_code, err] = ctx->ListAlarmsBy("code", "103");
  EXPECT_THAT(err, IsOk());
  EXPECT_EQ(EvtIds(by_code), (std::set<std::string>{"e103"}));

  // Text that is not a number comes back as an error with an empty list; it does not end the
  // process as a failed find does.
  auto [none, conv_err] = ctx->ListAlarmsBy("code", "abc");
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(conv_err.message(), "parsing \"abc\": invalid syntax");

  // MongoDB accepts $comment at the top level of a filter and it restricts nothing, so passing it
  // on would return both alarms. The refusal has to come from the store.
  auto [refused, op_err] = ctx->ListAlarmsBy("$comment", "x");
  EXPECT_TRUE(refused.empty());
  EXPECT_THAT(op_err, Not(IsOk()));
}

TEST_F(AlarmStoreTest, DeletionsByUnitAndByFutureStart) {
  Instant now = kTestTime;
  ASSERT_THAT(ctx->SaveAlarm(MakeAlarm(1, now - std::chrono::hours(1), "u1", "past")), IsOk());
  ASSERT_THAT(ctx->SaveAlarm(MakeAlarm(2, now, "u1", "now")), IsOk());
  ASSERT_THAT(ctx->SaveAlarm(MakeAlarm(3, now + std::chrono::hours(1), "u1", "future")), IsOk());
  ASSERT_THAT(ctx->SaveAlarm(MakeAlarm(4, now + std::chrono::hours(1), "u2", "other")), IsOk());

  // The comparison is strict: "now" starts exactly at the given time and stays, while "future"
  // starts an hour later and goes. "other" starts just as late but belongs to u2.
  ASSERT_THAT(ctx->DeleteAlarmsDateGtCurrentDate("u1", now), IsOk());
  EXPECT_EQ(EvtIds(ctx->ListAlarms().first), (std::set<std::string>{"past", "now", "other"}));
  ASSERT_THAT(ctx->DeleteAlarmsData("u1"), IsOk());
  EXPECT_EQ(EvtIds(ctx->ListAlarms().first), (std::set<std::string>{"other"}));
}

TEST(AlarmListsDeathTest, AFailedFindEndsTheProcess) {
  // A context whose server answers nothing: 127.0.0.1 port 27017 is the test
  // server, so take another loopback address where nothing listens.
  auto [pool, err] =
      mongo::ClientPool::Create("mongodb://127.0.0.77:27017", std::chrono::milliseconds(200));
  // The pool is created without error although nothing listens at the address, so the failure
  // appears only once a list call sends its find.
  ASSERT_THAT(err, IsOk());
  mongoCtx ctx("unreachable", pool);
  using List = std::function<void()>;
  // Wrapping each call as a function without arguments or result lets one loop run them all. The
  // lambdas hold ctx by reference, so it must outlive this table.
  std::pair<const char*, List> lists[] = {
      {"ListAlarms",
       [&] { lib_util::IgnoreError(ctx.ListAlarms(), "the process ends before it answers"); }},
      {"ListActiveAlarms",
       [&] {
         lib_util::IgnoreError(ctx.ListActiveAlarms(), "the process ends before it answers");
       }},
      {"ListAlarmsBy",
       [&] {
         lib_util::IgnoreError(ctx.ListAlarmsBy("target_id", "u"),
                               "the process ends before it answers");
       }},
      {"ListActiveAlarmsForTarget",
       [&] {
         lib_util::IgnoreError(ctx.ListActiveAlarmsForTarget("u"),
                               "the process ends before it answers");
       }},
  };
  for (auto& [name, call] : lists) {
    // EXPECT_EXIT runs the call in a child process, so the exit does not stop the test run and the
    // next entry still gets its turn. The pattern is matched against what the child writes to
    // stderr.
    EXPECT_EXIT(call(), ::testing::ExitedWithCode(1), "FATAL .*") << name;
  }
}

}  // namespace
}  // namespace data_save_test
