/*
 * Runs events through the store's save, list, lookup and delete calls against a database, checking
 * both the answers and the log lines. MakeEvent builds the inputs, ctx is the store under test,
 * and raw reads or plants documents in the same database without going through the store. EventIds
 * reduces answers to sets of identifiers, so these comparisons do not depend on result order.
 * Dates are offsets from kTestTime, which the window test also relies on as the store's current
 * time.
 */
#include <algorithm>
#include <chrono>
#include <limits>

#include "entities/advice.h"
#include "entities/events.h"
#include "store_helpers.h"
#include "support/error_matchers.h"

using test_support::IsOk;
using testing::Not;

namespace data_save_test {
namespace {

using entities::Event;
using lib_util::log::CaptureSink;
using lib_util::log::Level;
using std::chrono::hours;
using std::chrono::milliseconds;
using test_support::BsonDoc;
using test_support::Keys;
using test_support::TypeOf;
using test_support::ValueJson;

// The fields that are not parameters get fixed values, so two events differ just in identifier,
// target, code and date. The listing by "source_id" depends on "controller" being the same in the
// events it saves.
Event MakeEvent(std::string id, std::string target, int64_t code, Instant when) {
  Event e;
  e.Id = std::move(id);
  e.TargetId = std::move(target);
  e.Code = code;
  e.DateTime = when;
  e.Name = "event";
  e.SourceId = "controller";
  e.Message = "something happened";
  e.GeneratedBy = "system";
  return e;
}

// A set drops order and duplicates: an event answered twice would look the same as one answered
// once.
auto EventIds = [](const std::vector<Event>& events) {
  return SetOf(events, [](const Event& e) { return e.Id; });
};

class EventStoreTest : public FixedClockStoreTest {};

TEST_F(EventStoreTest, SaveInsertsEveryTimeAndLogsTheNewIdentifier) {
  CaptureSink sink;
  Event e = MakeEvent("e1", "u1", entities::EVENT_REBOOT, kTestTime);
  ASSERT_THAT(ctx->SaveEvent(e), IsOk());
  ASSERT_THAT(ctx->SaveEvent(e), IsOk());

  auto docs = raw.Find(db, "events");
  ASSERT_EQ(docs.size(), 2u) << "no check for an existing Id";
  // Comparing vectors pins the order of the keys as well as their names.
  EXPECT_EQ(Keys(docs[0]),
            (std::vector<std::string>{"_id",
                                      "extra_info",
                                      "ackid",
                                      "id",
                                      "date_time",
                                      "name",
                                      "code",
                                      "source_id",
                                      "target_id",
                                      "message",
                                      "generated_by"}));
  // MakeEvent fills none of these parts, yet they are stored as empty sub-documents rather than
  // left out.
  EXPECT_EQ(ValueJson(docs[0], "extra_info"),
            R"({ "config_change" : {  }, "alarms_output" : {  }, "leak_info" : {  }, )"
            R"("internal_event" : {  } })");
  // The code is an int64_t in memory, but a value that fits in 32 bits is stored as int32.
  EXPECT_EQ(TypeOf(docs[0], "code"), BSON_TYPE_INT32);

  auto debug = sink.Messages(Level::Debug);
  // Two lines per save: the event at indexes 0 and 2, the new identifier at 1 and 3.
  ASSERT_EQ(debug.size(), 4u);
  EXPECT_EQ(debug[0], lib_util::log::Format("SaveEvent %+v", e));
  // The logged identifier is the stored one.
  EXPECT_EQ(debug[1], "&{" + ValueJson(docs[0], "_id") + "}");
  EXPECT_EQ(debug[3], "&{" + ValueJson(docs[1], "_id") + "}");

  // Both stored copies carry "e1" and differ in "_id" alone, so the comparison holds whichever one
  // is found.
  auto [back, err] = ctx->GetEventById("e1");
  EXPECT_THAT(err, IsOk());
  EXPECT_EQ(back, e);
}

TEST_F(EventStoreTest, ListByFieldConvertsCodesAndRefusesOperators) {
  ASSERT_THAT(ctx->SaveEvent(MakeEvent("low", "u1", entities::EVENT_LOW_LEVEL_ALARM, kTestTime)),
              IsOk());
  ASSERT_THAT(ctx->SaveEvent(MakeEvent("ext", "u2", entities::EVENT_EXTERNAL_TEMP, kTestTime)),
              IsOk());
  // 2^40 is 1099511627776, too large for int32, so this event shows that a code keeps its 64-bit
  // value through save and query.
  ASSERT_THAT(ctx->SaveEvent(MakeEvent("big", "u1", int64_t{1} << 40, kTestTime)), IsOk());

  struct Case {
    const char* field;
    const char* ref;
    std::set<std::string> ids;
    const char* error;  // empty: none
  };
  // The reference is text. For "code" it must parse as a signed 64-bit integer: "+104" is accepted
  // as 104, while twenty nines exceed 9223372036854775807 and are out of range. For the other
  // fields it is matched as given, and no match is an empty list without error.
  const Case cases[] = {
      {"code", "103", {"low"}, ""},
      {"code", "+104", {"ext"}, ""},
      {"code", "1099511627776", {"big"}, ""},
      {"code", "abc", {}, "parsing \"abc\": invalid syntax"},
      {"code", "99999999999999999999", {}, "parsing \"99999999999999999999\": value out of range"},
      {"target_id", "u1", {"low", "big"}, ""},
      {"target_id", "nobody", {}, ""},
      {"source_id", "controller", {"low", "ext", "big"}, ""},
  };
  for (const auto& c : cases) {
    auto [events, err] = ctx->ListEventsBy(c.field, c.ref);
    EXPECT_EQ(EventIds(events), c.ids) << c.field << " " << c.ref;
    EXPECT_EQ(err.message(), c.error) << c.field << " " << c.ref;
  }

  auto [all, all_err] = ctx->ListEvents();
  EXPECT_THAT(all_err, IsOk());
  EXPECT_EQ(EventIds(all), (std::set<std::string>{"low", "ext", "big"}));

  // "$where" runs server code and "$comment" matches every document: refused.
  for (const char* field : {"$comment", "$where"}) {
    auto [events, err] = ctx->ListEventsBy(field, "x");
    EXPECT_TRUE(events.empty()) << field;
    EXPECT_EQ(err, data_save::CheckFieldName(field)) << field;
  }
}

TEST_F(EventStoreTest, ByUnitWindowCountsHoursBackFromNowAndExcludesTheStart) {
  ASSERT_THAT(ctx->SaveEvent(MakeEvent("old", "u", entities::EVENT_REBOOT, kTestTime - hours(25))),
              IsOk());
  ASSERT_THAT(
      ctx->SaveEvent(MakeEvent("recent", "u", entities::EVENT_USER_LOG_IN, kTestTime - hours(1))),
      IsOk());
  ASSERT_THAT(
      ctx->SaveEvent(MakeEvent("future", "u", entities::EVENT_REBOOT, kTestTime + hours(1))),
      IsOk());
  // Sits exactly on the start of a 2-hour window, to tell a strict bound from an inclusive one.
  ASSERT_THAT(ctx->SaveEvent(MakeEvent("edge", "u", entities::EVENT_REBOOT, kTestTime - hours(2))),
              IsOk());
  // Belongs to unit "v" and appears in no expected set, so a lost unit filter would fail the cases
  // that answer events.
  ASSERT_THAT(ctx->SaveEvent(MakeEvent("other", "v", entities::EVENT_REBOOT, kTestTime)), IsOk());

  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  // Despite its name, forDays holds hours: 24 drops "old", which is 25 hours back.
  struct Case {
    int64_t forDays, code;
    std::set<std::string> ids;
  };
  // Zero switches a filter off: {0, 0} still answers "old". With 24 and EVENT_REBOOT, "old" falls
  // to the date and "recent" to its code. For -1 the start is now plus one hour, exactly the date
  // of "future", which the strict bound leaves out. kMax / 1000 fits as an hour count but
  // overflows 64 bits once turned into milliseconds.
  const Case cases[] = {
      {0, 0, {"old", "recent", "future", "edge"}},
      {24, 0, {"recent", "future", "edge"}},
      {0, entities::EVENT_REBOOT, {"old", "future", "edge"}},
      {24, entities::EVENT_REBOOT, {"future", "edge"}},
      {2, 0, {"recent", "future"}},  // exactly 2 h ago is the start: excluded
      {-2, 0, {}},                   // a start in the future
      {-1, 0, {}},                   // "future" is at the start itself
      // Far beyond the calendar: the start is held at the ends, never wraps.
      {kMax, 0, {"old", "recent", "future", "edge"}},
      {kMax / 1000, 0, {"old", "recent", "future", "edge"}},
      {kMin, 0, {}},
  };
  for (const auto& c : cases) {
    auto [events, err] = ctx->GetEventsByUnit("u", c.forDays, c.code);
    EXPECT_THAT(err, IsOk()) << c.forDays << " " << c.code;
    EXPECT_EQ(EventIds(events), c.ids) << c.forDays << " " << c.code;
  }
}

TEST_F(EventStoreTest, ByIdMissAndUnreadableDocumentWarnOnce) {
  CaptureSink sink;
  auto [none, err] = ctx->GetEventById("missing");
  EXPECT_EQ(none, Event{});
  EXPECT_EQ(err, lib_util::ErrNoDocuments());
  EXPECT_EQ(sink.Messages(Level::Warn), std::vector<std::string>{err.message()});
  EXPECT_TRUE(sink.Has(Level::Debug, "Find event by id: 'missing'"));

  // A document that stops reading at "name": the fields before it are answered.
  raw.Insert(db,
             "events",
             BsonDoc()
                 .Text("ackid", "")
                 .Text("id", "bad")
                 .Time("date_time", kTestTime)
                 .Int32("name", 7)
                 .Int32("code", 1));
  // Forgets the warning of the first lookup, so the count below belongs to the second.
  sink.Clear();
  auto [partial, read_err] = ctx->GetEventById("bad");
  EXPECT_THAT(read_err, Not(IsOk()));
  EXPECT_EQ(partial.Id, "bad");
  EXPECT_EQ(partial.DateTime, kTestTime);
  // The stored code is 1, but it follows the unreadable "name"; zero shows that reading stops
  // there instead of skipping one field.
  EXPECT_EQ(partial.Code, 0);
  EXPECT_EQ(sink.Messages(Level::Warn).size(), 1u);
}

TEST_F(EventStoreTest, DeletionsByUnitAndByFutureDate) {
  // The three "u1" events lie one millisecond apart around the date passed to the deletion, which
  // pins its bound.
  ASSERT_THAT(ctx->SaveEvent(MakeEvent("past", "u1", 1, kTestTime - milliseconds(1))), IsOk());
  ASSERT_THAT(ctx->SaveEvent(MakeEvent("now", "u1", 1, kTestTime)), IsOk());
  ASSERT_THAT(ctx->SaveEvent(MakeEvent("next", "u1", 1, kTestTime + milliseconds(1))), IsOk());
  ASSERT_THAT(ctx->SaveEvent(MakeEvent("other", "u2", 1, kTestTime + hours(1))), IsOk());

  // Strictly later events go: "next" is deleted and "now" stays. "other" is later too, but
  // survives because it belongs to "u2".
  ASSERT_THAT(ctx->DeleteEventsDateGtCurrentDate("u1", kTestTime), IsOk());
  EXPECT_EQ(EventIds(ctx->ListEvents().first), (std::set<std::string>{"past", "now", "other"}));
  ASSERT_THAT(ctx->DeleteEventsData("u1"), IsOk());
  EXPECT_EQ(EventIds(ctx->ListEvents().first), (std::set<std::string>{"other"}));
  EXPECT_THAT(ctx->DeleteEventsData("u1"), IsOk()) << "nothing left to delete is no error";
}

}  // namespace
}  // namespace data_save_test
