#include <algorithm>
#include <gtest/gtest.h>

#include <set>

#include "lib_util/log/capture_sink.h"
#include "support/store_fixture.h"

namespace data_save {
namespace {

using entities::Alarm;
using entities::PendingMessage;
using lib_util::Instant;
using lib_util::log::CaptureSink;
using lib_util::log::Level;
using test_support::BsonDoc;
using test_support::Keys;
using test_support::TypeOf;
using test_support::ValueJson;

const Instant kStart = Instant::FromUnixMillis(1709287200123);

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

std::set<std::string> EvtIds(const std::vector<Alarm>& alarms) {
  std::set<std::string> out;
  for (const auto& a : alarms) out.insert(a.EvtSourceId);
  return out;
}

class AlarmStoreTest : public StoreTest {};

TEST_F(AlarmStoreTest, StoredShapeOfAnActiveAndAnEndedAlarm) {
  Alarm a = MakeAlarm(5000000000, kStart, "u1", "e1");
  ASSERT_FALSE(ctx->SaveAlarm(a));
  auto docs = raw.Find(db, "alerts");
  ASSERT_EQ(docs.size(), 1u);
  // An update upsert: MongoDB 5.0 and later create the $set fields in
  // lexicographic order, so only the set of keys is the store's to decide.
  std::vector<std::string> keys = Keys(docs[0]);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"_id", "ackid", "code", "evt_source_id", "message",
                                            "name", "source_id", "start_time", "target_id"}))
      << "every key of the record but end_time";
  EXPECT_EQ(TypeOf(docs[0], "code"), BSON_TYPE_INT64);
  EXPECT_EQ(TypeOf(docs[0], "start_time"), BSON_TYPE_DATE_TIME);
  EXPECT_EQ(ValueJson(docs[0], "ackid"), "\"\"");

  Alarm ended = MakeAlarm(7, kStart, "u1", "e2");
  ended.EndTime = kStart + std::chrono::minutes(5);
  ASSERT_FALSE(ctx->SaveAlarm(ended));
  auto ended_doc = raw.Find(db, "alerts", BsonDoc().Text("evt_source_id", "e2"));
  ASSERT_EQ(ended_doc.size(), 1u);
  EXPECT_EQ(TypeOf(ended_doc[0], "code"), BSON_TYPE_INT32);
  EXPECT_EQ(TypeOf(ended_doc[0], "end_time"), BSON_TYPE_DATE_TIME);
}

TEST_F(AlarmStoreTest, SaveIsKeyedByCodeAndStartAndNeverClearsAnEnd) {
  Alarm a = MakeAlarm(103, kStart, "u1", "e1");
  ASSERT_FALSE(ctx->SaveAlarm(a));
  a.Message = "second";
  a.EndTime = kStart + std::chrono::hours(1);
  ASSERT_FALSE(ctx->SaveAlarm(a));
  a.EndTime = Instant();  // saved again as active: the stored end stays
  a.Message = "third";
  ASSERT_FALSE(ctx->SaveAlarm(a));
  ASSERT_FALSE(ctx->SaveAlarm(MakeAlarm(103, kStart + std::chrono::milliseconds(1), "u1", "e2")));

  auto [all, err] = ctx->ListAlarms();
  ASSERT_FALSE(err);
  ASSERT_EQ(all.size(), 2u);
  auto [active, err2] = ctx->ListActiveAlarms();
  ASSERT_FALSE(err2);
  EXPECT_EQ(EvtIds(active), (std::set<std::string>{"e2"}));
  for (const auto& x : all) {
    if (x.EvtSourceId == "e1") {
      EXPECT_EQ(x.Message, "third");
      EXPECT_EQ(x.EndTime, kStart + std::chrono::hours(1));
      EXPECT_EQ(x.StartTime, kStart);
    }
  }
}

TEST_F(AlarmStoreTest, ActiveMeansNoEndNullEndOrZeroEnd) {
  auto base = [&](const char* evt) {
    BsonDoc d;
    d.Text("ackid", "").Text("name", "n").Int32("code", 1).Time("start_time", kStart);
    d.Text("target_id", std::string(evt).substr(0, 2)).Text("evt_source_id", evt);
    return d;
  };
  raw.Insert(db, "alerts", base("u1-missing"));
  raw.Insert(db, "alerts", base("u1-null").Null("end_time"));
  raw.Insert(db, "alerts", base("u1-zero").Time("end_time", Instant()));
  raw.Insert(db, "alerts", base("u1-ended").Time("end_time", kStart));
  raw.Insert(db, "alerts", base("u2-missing"));

  EXPECT_EQ(EvtIds(ctx->ListActiveAlarms().first),
            (std::set<std::string>{"u1-missing", "u1-null", "u1-zero", "u2-missing"}));
  EXPECT_EQ(EvtIds(ctx->ListActiveAlarmsForTarget("u1").first),
            (std::set<std::string>{"u1-missing", "u1-null", "u1-zero"}));
  EXPECT_EQ(EvtIds(ctx->ListAlarmsBy("target_id", "u1").first),
            (std::set<std::string>{"u1-missing", "u1-null", "u1-zero", "u1-ended"}));
}

TEST_F(AlarmStoreTest, ListByCodeConvertsTheValueAndRefusesOperators) {
  ASSERT_FALSE(ctx->SaveAlarm(MakeAlarm(103, kStart, "u1", "e103")));
  ASSERT_FALSE(ctx->SaveAlarm(MakeAlarm(104, kStart, "u1", "e104")));

  auto [by_code, err] = ctx->ListAlarmsBy("code", "103");
  EXPECT_FALSE(err);
  EXPECT_EQ(EvtIds(by_code), (std::set<std::string>{"e103"}));

  auto [none, conv_err] = ctx->ListAlarmsBy("code", "abc");
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(conv_err.message(), "parsing \"abc\": invalid syntax");

  auto [refused, op_err] = ctx->ListAlarmsBy("$comment", "x");
  EXPECT_TRUE(refused.empty());
  EXPECT_TRUE(op_err);
}

TEST_F(AlarmStoreTest, DeletionsByUnitAndByFutureStart) {
  Instant now = kStart;
  ASSERT_FALSE(ctx->SaveAlarm(MakeAlarm(1, now - std::chrono::hours(1), "u1", "past")));
  ASSERT_FALSE(ctx->SaveAlarm(MakeAlarm(2, now, "u1", "now")));
  ASSERT_FALSE(ctx->SaveAlarm(MakeAlarm(3, now + std::chrono::hours(1), "u1", "future")));
  ASSERT_FALSE(ctx->SaveAlarm(MakeAlarm(4, now + std::chrono::hours(1), "u2", "other")));

  ASSERT_FALSE(ctx->DeleteAlarmsDateGtCurrentDate("u1", now));
  EXPECT_EQ(EvtIds(ctx->ListAlarms().first), (std::set<std::string>{"past", "now", "other"}));
  ASSERT_FALSE(ctx->DeleteAlarmsData("u1"));
  EXPECT_EQ(EvtIds(ctx->ListAlarms().first), (std::set<std::string>{"other"}));
}

TEST(AlarmListsDeathTest, AFailedFindEndsTheProcess) {
  // A context whose server answers nothing: 127.0.0.1 port 27017 is the test
  // server, so take another loopback address where nothing listens.
  auto [pool, err] = mongo::ClientPool::Create("mongodb://127.0.0.77:27017",
                                               std::chrono::milliseconds(200));
  ASSERT_FALSE(err);
  mongoCtx ctx(mongoCtx::Clock::now(), "unreachable", pool);
  using List = std::function<void()>;
  std::pair<const char*, List> lists[] = {
      {"ListAlarms", [&] { ctx.ListAlarms(); }},
      {"ListActiveAlarms", [&] { ctx.ListActiveAlarms(); }},
      {"ListAlarmsBy", [&] { ctx.ListAlarmsBy("target_id", "u"); }},
      {"ListActiveAlarmsForTarget", [&] { ctx.ListActiveAlarmsForTarget("u"); }},
  };
  for (auto& [name, call] : lists) {
    EXPECT_EXIT(call(), ::testing::ExitedWithCode(1), "FATAL .*") << name;
  }
}

class PendingStoreTest : public StoreTest {};

PendingMessage Message(std::string id, std::string type, Instant ts = kStart) {
  PendingMessage m;
  m.Id = std::move(id);
  m.Type = std::move(type);
  m.TimeStamp = ts;
  return m;
}

TEST_F(PendingStoreTest, StoredShapeAndReplaceByIdWhateverTheType) {
  ASSERT_FALSE(ctx->SavePendingMessage(Message("a1", "events")));
  raw.Insert(db, "pending_message", BsonDoc().Text("id", "flagged").Text("type", "alerts")
                                         .Bool("do_not_retry", true));
  ASSERT_FALSE(ctx->SavePendingMessage(Message("a1", "alerts")));
  ASSERT_FALSE(ctx->SavePendingMessage(Message("flagged", "alerts")));

  auto docs = raw.Find(db, "pending_message");
  ASSERT_EQ(docs.size(), 2u);
  for (const auto& d : docs) {
    EXPECT_EQ(Keys(d), (std::vector<std::string>{"_id", "id", "type", "time_stamp"}));
    EXPECT_EQ(ValueJson(d, "type"), "\"alerts\"");
    EXPECT_EQ(TypeOf(d, "time_stamp"), BSON_TYPE_DATE_TIME);
  }
  PendingMessage flagged = Message("f2", "alerts");
  flagged.DoNotRetry = true;
  ASSERT_FALSE(ctx->SavePendingMessage(flagged));
  auto f = raw.Find(db, "pending_message", BsonDoc().Text("id", "f2"));
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(ValueJson(f[0], "do_not_retry"), "true");
}

TEST_F(PendingStoreTest, EmptyIdIsRefusedWithoutWriting) {
  CaptureSink sink;
  auto err = ctx->SavePendingMessage(Message("", "alerts"));
  EXPECT_EQ(err.message(), "trying to save an empty pending message");
  EXPECT_TRUE(sink.Has(Level::Error, "trying to save an empty pending message"));
  EXPECT_EQ(raw.Count(db, "pending_message"), 0);
}

TEST_F(PendingStoreTest, ListingIsLimitedAndTheCountIsNot) {
  std::vector<BsonDoc> docs;
  for (int i = 0; i < 12000; ++i) {
    docs.emplace_back();
    docs.back().Text("id", "m" + std::to_string(i)).Text("type", "alerts").Time("time_stamp", kStart);
  }
  for (int i = 0; i < 5; ++i) {
    docs.emplace_back();
    docs.back().Text("id", "f" + std::to_string(i)).Text("type", "alerts").Bool("do_not_retry", true);
  }
  docs.emplace_back();
  docs.back().Text("id", "ev").Text("type", "events");
  raw.InsertMany(db, "pending_message", docs);

  auto [list, count, err] = ctx->ListPendingMessage("alerts");
  EXPECT_FALSE(err);
  EXPECT_EQ(list.size(), 10000u);
  EXPECT_EQ(count, 12005);
  for (const auto& m : list) EXPECT_EQ(m.Id[0], 'm');
  EXPECT_EQ(ctx->CountPendindMessages(true), 5);
  EXPECT_EQ(ctx->CountPendindMessages(false), 12001);

  ASSERT_FALSE(ctx->RemoveDoNotRetryFlag());
  EXPECT_EQ(ctx->CountPendindMessages(true), 0);
  EXPECT_EQ(ctx->CountPendindMessages(false), 12006);
  EXPECT_FALSE(ctx->RemoveDoNotRetryFlag());
}

TEST_F(PendingStoreTest, DeleteNeedsIdAndTypeAndAlwaysLogsThreeWarnings) {
  ASSERT_FALSE(ctx->SavePendingMessage(Message("x", "alerts")));
  CaptureSink sink;
  EXPECT_FALSE(ctx->DeletePendingMessage("x", "events"));
  EXPECT_EQ(raw.Count(db, "pending_message"), 1);
  auto warnings = sink.Messages(Level::Warn);
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_EQ(warnings[0], "Delete Pending Message: xevents");
  EXPECT_EQ(warnings[1], "After deleting:");
  EXPECT_FALSE(ctx->DeletePendingMessage("x", "alerts"));
  EXPECT_EQ(raw.Count(db, "pending_message"), 0);
}

}  // namespace
}  // namespace data_save

namespace data_save {
namespace {

class BatchSaveTest : public StoreTest {};

// Grouped saves answer exactly what single saves would, message by message.
TEST_F(BatchSaveTest, EachMessageKeepsItsOwnResultAcrossBatches) {
  // A second unique index makes one message of the group fail on the server.
  auto entry = static_cast<mongoCtx&>(*ctx).Client();
  {
    BsonDoc key, spec, cmd;
    key.Int32("time_stamp", 1);
    spec.Doc("key", key).Text("name", "time_stamp_1").Bool("unique", true);
    cmd.Text("createIndexes", "pending_message").Array("indexes", {&spec});
    bson_error_t e;
    auto coll = entry.GetCollection(db, "pending_message");
    ASSERT_TRUE(mongoc_collection_write_command_with_opts(coll.get(), cmd.view(), nullptr,
                                                          nullptr, &e)) << e.message;
  }
  std::vector<PendingMessage> msgs;
  for (int i = 0; i < 2500; ++i) {
    msgs.push_back(Message("m" + std::to_string(i), "alerts", kStart + std::chrono::seconds(i)));
  }
  msgs[10] = Message("", "alerts", kStart - std::chrono::hours(1));
  msgs[1500] = Message("clash", "alerts", kStart);                           // same time as m0
  msgs[2000] = Message("m5", "events", kStart - std::chrono::hours(2));      // m5 again
  CaptureSink sink;
  auto errors = ctx->SavePendingMessages(msgs);
  ASSERT_EQ(errors.size(), msgs.size());
  for (size_t i = 0; i < msgs.size(); ++i) {
    if (i == 10) {
      EXPECT_EQ(errors[i].message(), "trying to save an empty pending message");
    } else if (i == 1500) {
      EXPECT_TRUE(mongo::IsDuplicateKey(errors[i])) << errors[i].message();
    } else {
      EXPECT_FALSE(errors[i]) << i << ": " << errors[i].message();
    }
  }
  EXPECT_EQ(raw.Count(db, "pending_message"), 2500 - 3);
  auto m5 = raw.Find(db, "pending_message", BsonDoc().Text("id", "m5"));
  ASSERT_EQ(m5.size(), 1u);
  EXPECT_EQ(ValueJson(m5[0], "type"), "\"events\"") << "the later save of one id wins";
  EXPECT_EQ(sink.Messages(Level::Debug).size(), 2 * msgs.size() - 1)
      << "one line before and one result line after each save (none after a refusal)";
}

TEST_F(BatchSaveTest, AnIdThatIsNotUtf8DisturbsNoOtherResult) {
  // An identifier that is not valid UTF-8 (an alarm source named in Latin-1)
  // is either refused with an error or saved; every other message is saved
  // and each result is its own.
  std::vector<PendingMessage> msgs;
  for (int i = 0; i < 6; ++i) {
    msgs.push_back(Message("m" + std::to_string(i), "alerts", kStart + std::chrono::seconds(i)));
  }
  msgs[2].Id = "caf\xe9";
  auto errors = ctx->SavePendingMessages(msgs);
  ASSERT_EQ(errors.size(), msgs.size());
  for (size_t i = 0; i < msgs.size(); ++i) {
    if (i == 2) continue;
    EXPECT_FALSE(errors[i]) << i << ": " << errors[i].message();
    EXPECT_EQ(raw.Count(db, "pending_message", BsonDoc().Text("id", msgs[i].Id)), 1) << i;
  }
  const int64_t total = raw.Count(db, "pending_message");
  EXPECT_EQ(total, errors[2] ? 5 : 6) << errors[2].message();
}

TEST(BatchSave, UnreachableServerFailsEveryMessageAtOnce) {
  auto [pool, err] = mongo::ClientPool::Create("mongodb://127.0.0.77:27017",
                                               std::chrono::milliseconds(200));
  ASSERT_FALSE(err);
  mongoCtx ctx(mongoCtx::Clock::now(), "unreachable", pool);
  std::vector<PendingMessage> msgs;
  for (int i = 0; i < 2500; ++i) msgs.push_back(Message("m" + std::to_string(i), "alerts"));
  auto errors = ctx.SavePendingMessages(msgs);
  ASSERT_EQ(errors.size(), msgs.size());
  for (const auto& e : errors) EXPECT_TRUE(mongo::IsUnreachable(e)) << e.message();
}

}  // namespace
}  // namespace data_save
