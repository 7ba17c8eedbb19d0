// The measurement store on a real server: windows at their bounds, averages
// since an hour in several local zones, counting, deletions, saves and finds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <set>

#include "adapters/data_save/mongo/requests.h"
#include "adapters/data_save/time_window.h"
#include "lib_util/log/capture_sink.h"
#include "lib_util/time/clock.h"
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

using entities::AverageOutputDataUnit;
using entities::OutputDataUnit;
using lib_util::Instant;
using lib_util::log::CaptureSink;
using lib_util::log::Level;
using lib_util::log::ValueText;
using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;
using test_support::BsonDoc;
using test_support::Keys;

using test_support::At;

using test_support::ScopedTz;

// Equal arguments give equal records, the fixed weight and compressor state included. The tests
// use this to rebuild a saved record and compare it with what was read back or logged.
OutputDataUnit Inst(const std::string& id, const std::string& unit, Instant t) {
  OutputDataUnit r;
  r.BaseOutputData.Id = id;
  r.BaseOutputData.UnitId = unit;
  r.BaseOutputData.DateTime = t;
  r.BaseOutputData.TankWeight = 41.5;
  r.CompressorState = true;
  return r;
}

AverageOutputDataUnit Avg(const std::string& id, const std::string& unit, Instant t) {
  AverageOutputDataUnit r;
  r.BaseOutputData.Id = id;
  r.BaseOutputData.UnitId = unit;
  r.BaseOutputData.DateTime = t;
  r.NumberSamples = 60;
  return r;
}

// The 24 hex digits of an ObjectId's relaxed JSON ({ "$oid" : "..." }).
std::string OidHex(const std::string& json) {
  // The last quote closes the hex string, so the 24 characters before it are the digits. Text with
  // no quote, or with fewer than 24 characters before the last one, comes back unchanged.
  auto end = json.rfind('"');
  return end == std::string::npos || end < 24 ? json : json.substr(end - 24, 24);
}

// A set suits the windows whose order is not under test. Records with the same id fall together in
// it, so it cannot show that a record was answered twice.
template <class R>
std::set<std::string> IdSet(const std::vector<R>& list) {
  std::set<std::string> out;
  for (const auto& r : list) out.insert(r.BaseOutputData.Id);
  return out;
}

// Keeps order and repetitions, for the reads whose sorting is checked.
template <class R>
std::vector<std::string> IdList(const std::vector<R>& list) {
  std::vector<std::string> out;
  for (const auto& r : list) out.push_back(r.BaseOutputData.Id);
  return out;
}

class MeasurementStoreTest : public StoreTest {
 public:
  // SaveInst and SaveAvg have the same signature, so a test can loop over pointers to both and
  // fill the two collections with the same instants. A failed ASSERT ends only the helper, not the
  // test that called it.
  void SaveInst(const std::string& id, const std::string& unit, Instant t) {
    ASSERT_THAT(ctx->SaveOutputDataUnit(Inst(id, unit, t)), IsOk());
  }
  void SaveAvg(const std::string& id, const std::string& unit, Instant t) {
    ASSERT_THAT(ctx->SaveAverageOutputDataUnit(Avg(id, unit, t)), IsOk());
  }
};

using IdsCall = std::function<lib_util::Result<std::set<std::string>>()>;
// The read is held as a function and runs only when the loop over the cases calls it, by which
// time the records are saved and the clock is set.
struct WindowCase {
  const char* name;
  IdsCall call;
  std::set<std::string> want;
};

// Brings reads of instantaneous and average records to one type, so that both fit in one table of
// cases. The read is copied into the returned function, but what it captured by reference must
// still be alive when it is called.
template <class F>
IdsCall Ids(F f) {
  return [f] {
    auto [list, err] = f();
    return std::pair{IdSet(list), err};
  };
}

TEST_F(MeasurementStoreTest, DayAndRangeWindowsExcludeBothBounds) {
  const Instant day = At("2024-03-01T00:00:00Z");
  const Instant noon = day + hours(12);
  for (auto save : {&MeasurementStoreTest::SaveInst, &MeasurementStoreTest::SaveAvg}) {
    (this->*save)("start", "u", day);
    (this->*save)("start+1ms", "u", day + milliseconds(1));
    (this->*save)("noon", "u", noon);
    (this->*save)("23:59:58.999", "u", day + seconds(86399) - milliseconds(1));
    (this->*save)("23:59:59", "u", day + seconds(86399));
    (this->*save)("23:59:59.5", "u", day + seconds(86399) + milliseconds(500));
    (this->*save)("next day", "u", day + hours(24));
    (this->*save)("other unit", "v", noon);
  }
  // The 24-hour range leaves out "start" and "next day", which lie exactly on its bounds. The read
  // for a day stops earlier, before 23:59:59 (86399 s): 23:59:58.999 is in, while 23:59:59 and
  // 23:59:59.5 are found only by the range. From noon to noon nothing lies strictly between the
  // bounds, so even the record at noon is left out.
  const std::set<std::string> whole_day = {
      "start+1ms", "noon", "23:59:58.999", "23:59:59", "23:59:59.5"};
  // clang-format off
  WindowCase cases[] = {
      {"ForDay", Ids([&] { return ctx->GetOutputDataForDay("u", day); }),
       {"start+1ms", "noon", "23:59:58.999"}},
      {"TimeRange day",
       Ids([&] { return ctx->GetOutputDataTimeRange("u", day, day + hours(24)); }), whole_day},
      {"TimeRange (u,t,t)", Ids([&] { return ctx->GetOutputDataTimeRange("u", noon, noon); }), {}},
      {"TimeRange other unit",
       Ids([&] { return ctx->GetOutputDataTimeRange("v", day, day + hours(24)); }), {"other unit"}},
      {"AverageTimeRange day",
       Ids([&] { return ctx->GetAverageOutputTimeRange("u", day, day + hours(24)); }), whole_day},
      {"AverageTimeRange (u,t,t)",
       Ids([&] { return ctx->GetAverageOutputTimeRange("u", noon, noon); }), {}},
      {"ForDay unknown unit", Ids([&] { return ctx->GetOutputDataForDay("w", day); }), {}},
  };
  // clang-format on
  for (const auto& c : cases) {
    // A window without records, or a unit nobody saved, gives an empty list and no error. A find
    // by id differs: it answers ErrNoDocuments.
    auto [ids, err] = c.call();
    EXPECT_THAT(err, IsOk()) << c.name;
    EXPECT_EQ(ids, c.want) << c.name;
  }
}

TEST_F(MeasurementStoreTest, SinceWindowsCountHoursBackFromNow) {
  const Instant now = At("2024-03-01T12:30:00Z");
  // The window of the averages starts on an hour of local time, so the zone has to be fixed for
  // the expected ids to hold on every machine.
  ScopedTz tz("UTC");
  test_support::ScopedClock fixed(now);
  for (auto save : {&MeasurementStoreTest::SaveInst, &MeasurementStoreTest::SaveAvg}) {
    (this->*save)("zero instant", "u", Instant());
    (this->*save)("1970", "u", At("1970-01-01T00:00:00Z"));
    (this->*save)("11:00", "u", At("2024-03-01T11:00:00Z"));
    (this->*save)("11:30", "u", At("2024-03-01T11:30:00Z"));
    (this->*save)("12:00", "u", At("2024-03-01T12:00:00Z"));
    (this->*save)("now", "u", now);
    (this->*save)("in 1 s", "u", now + seconds(1));
    (this->*save)("other unit", "v", now + seconds(1));
  }
  // Both this value and 2^63 are beyond a signed 64-bit integer. Going back that many hours must
  // reach the earliest record; a start time that wrapped round would lose records.
  const uint64_t kMax = std::numeric_limits<uint64_t>::max();
  const std::set<std::string> everything = {
      "zero instant", "1970", "11:00", "11:30", "12:00", "now", "in 1 s"};
  // One hour before 12:30 is 11:30. The instantaneous window opens just after that, so the record
  // at 11:30 is out, while the averages go back further to 11:00 and include it. With 0 hours the
  // first starts after now itself and the second at 12:00. The windows do not end at now, so "in 1
  // s" is in every list.
  WindowCase cases[] = {
      // Instantaneous: strictly after now - hours.
      {"Since 0", Ids([&] { return ctx->GetOutputDataUnitSince("u", 0); }), {"in 1 s"}},
      {"Since 1",
       Ids([&] { return ctx->GetOutputDataUnitSince("u", 1); }),
       {"12:00", "now", "in 1 s"}},
      {"Since 2^63",
       Ids([&] { return ctx->GetOutputDataUnitSince("u", uint64_t{1} << 63); }),
       everything},
      {"Since max", Ids([&] { return ctx->GetOutputDataUnitSince("u", kMax); }), everything},
      // Averages: from the start of the hour of now - hours, included.
      {"AvgSince 0",
       Ids([&] { return ctx->GetAverageOutputDataUnitSince("u", 0); }),
       {"12:00", "now", "in 1 s"}},
      {"AvgSince 1",
       Ids([&] { return ctx->GetAverageOutputDataUnitSince("u", 1); }),
       {"11:00", "11:30", "12:00", "now", "in 1 s"}},
      {"AvgSince max",
       Ids([&] { return ctx->GetAverageOutputDataUnitSince("u", kMax); }),
       everything},
  };
  for (const auto& c : cases) {
    auto [ids, err] = c.call();
    EXPECT_THAT(err, IsOk()) << c.name;
    EXPECT_EQ(ids, c.want) << c.name;
  }
  // The sets above cannot show the order; this list checks that the averages come oldest first,
  // the zero instant ahead of 1970.
  EXPECT_EQ(IdList(ctx->GetAverageOutputDataUnitSince("u", kMax).first),
            (std::vector<std::string>{
                "zero instant", "1970", "11:00", "11:30", "12:00", "now", "in 1 s"}));
}

TEST_F(MeasurementStoreTest, AveragesSinceStartAtTheLocalHourOldestFirst) {
  struct Case {
    const char* zone;
    const char* now;              // local 10:40
    const char* before_hour;      // local 09:59:59.999
    const char* hour_start;       // local 10:00:00
    const char* two_hours_start;  // local 08:00:00
  };
  // clang-format off
  const Case cases[] = {
      {"Asia/Kolkata", "2024-03-01T10:40:00+05:30", "2024-03-01T09:59:59.999+05:30",
       "2024-03-01T10:00:00+05:30", "2024-03-01T08:00:00+05:30"},
      {"Europe/Paris", "2024-07-01T10:40:00+02:00", "2024-07-01T09:59:59.999+02:00",
       "2024-07-01T10:00:00+02:00", "2024-07-01T08:00:00+02:00"},
      // Two hours back crosses the change to summer time (02:00 -> 03:00).
      {"Europe/Paris", "2024-03-31T04:40:00+02:00", "2024-03-31T03:59:59.999+02:00",
       "2024-03-31T04:00:00+02:00", "2024-03-31T01:00:00+01:00"},
  };
  // clang-format on
  int n = 0;
  for (const auto& c : cases) {
    // Kolkata tells local hours from UTC hours. 10:40+05:30 is 05:10Z, and cutting that to 05:00Z
    // would start the window at 10:30 local time and lose "hour start" and "20 min".
    ScopedTz tz(c.zone);
    const Instant now = At(c.now);
    test_support::ScopedClock fixed(now);
    // The cases share one collection, so each gets its own unit; the two Paris cases would
    // otherwise see each other's records.
    const std::string unit = "u" + std::to_string(n++);
    // Saved out of order: the answer is sorted by the server.
    SaveAvg("20 min", unit, At(c.hour_start) + minutes(20));
    SaveAvg("before", unit, At(c.before_hour));
    SaveAvg("later", unit, now + hours(1));
    SaveAvg("hour start", unit, At(c.hour_start));
    SaveAvg("two hours start", unit, At(c.two_hours_start));
    // One millisecond before the start of the longer window, this record must stay out, while the
    // one exactly at the start is included.
    SaveAvg("before two hours", unit, At(c.two_hours_start) - milliseconds(1));
    SaveAvg("other unit", "x" + unit, At(c.hour_start));

    auto [since0, err] = ctx->GetAverageOutputDataUnitSince(unit, 0);
    EXPECT_THAT(err, IsOk());
    EXPECT_EQ(IdList(since0), (std::vector<std::string>{"hour start", "20 min", "later"}))
        << c.zone << " " << c.now;
    // The hours are counted as elapsed time and then cut to the local hour. In the last case
    // 04:40+02:00 is 02:40Z; two hours less is 00:40Z, which is 01:40 in winter time, so the
    // window starts at 01:00+01:00. "before" was outside the window of 0 hours and is now inside.
    EXPECT_EQ(
        IdList(ctx->GetAverageOutputDataUnitSince(unit, 2).first),
        (std::vector<std::string>{"two hours start", "before", "hour start", "20 min", "later"}))
        << c.zone << " " << c.now;
  }
}

TEST_F(MeasurementStoreTest, TotalCountsOnlyTheUnitsAverages) {
  const Instant t = At("2024-03-01T12:00:00Z");
  // Ten instantaneous records of the same unit are there to be ignored: the total of 3 comes from
  // the averages of "u" alone, without the one of "v".
  for (int i = 0; i < 10; ++i) SaveInst("i" + std::to_string(i), "u", t + minutes(i));
  for (int i = 0; i < 3; ++i) SaveAvg("a" + std::to_string(i), "u", t + hours(i));
  SaveAvg("other", "v", t);
  auto [count, err] = ctx->GetTotalMeasuresForUnit("u");
  EXPECT_THAT(err, IsOk());
  EXPECT_EQ(count, 3u);
  // An unknown unit counts as 0.
  EXPECT_EQ(ctx->GetTotalMeasuresForUnit("nobody").first, 0u);
}

TEST_F(MeasurementStoreTest, DeletionsKeepTheBoundAndOtherUnits) {
  const Instant t = At("2024-03-01T12:00:00Z");
  using Del = std::function<lib_util::Error(const std::string& unit)>;
  // The "Old" deletions remove what lies strictly before t and the "Gt" ones what lies strictly
  // after it, so "u:t" survives both kinds. The first two take no time and empty the unit.
  struct Case {
    const char* name;
    Del del;
    const char* coll;
    std::set<std::string> left_in_coll;  // of u:-1h u:t u:+1h v:-1h v:+1h
  };
  // clang-format off
  const Case cases[] = {
      {"DeleteOutputData", [&](auto& u) { return ctx->DeleteOutputData(u); }, "output_data_unit",
       {"v:-1h", "v:+1h"}},
      {"DeleteAverageData", [&](auto& u) { return ctx->DeleteAverageData(u); },
       "average_output_data_unit", {"v:-1h", "v:+1h"}},
      {"DeleteOldOutputData", [&](auto& u) { return ctx->DeleteOldOutputData(u, t); },
       "output_data_unit", {"u:t", "u:+1h", "v:-1h", "v:+1h"}},
      {"DeleteOldAverageData", [&](auto& u) { return ctx->DeleteOldAverageData(u, t); },
       "average_output_data_unit", {"u:t", "u:+1h", "v:-1h", "v:+1h"}},
      {"DeleteOutputDateGtCurrentDate",
       [&](auto& u) { return ctx->DeleteOutputDateGtCurrentDate(u, t); }, "output_data_unit",
       {"u:-1h", "u:t", "v:-1h", "v:+1h"}},
      {"DeleteAverageDateGtCurrentDate",
       [&](auto& u) { return ctx->DeleteAverageDateGtCurrentDate(u, t); },
       "average_output_data_unit", {"u:-1h", "u:t", "v:-1h", "v:+1h"}},
  };
  // clang-format on
  const std::set<std::string> all = {"u:-1h", "u:t", "u:+1h", "v:-1h", "v:+1h"};
  int n = 0;
  for (const auto& c : cases) {
    // New units for each case, since the records left by one deletion would otherwise be found
    // again in the checks of the next. The record ids stay the same, and the finds below select by
    // unit.
    const std::string k = std::to_string(n++);
    const std::string u = "u" + k, v = "v" + k;
    // Both collections get the same records, so that a deletion reaching into the wrong one shows.
    for (auto save : {&MeasurementStoreTest::SaveInst, &MeasurementStoreTest::SaveAvg}) {
      (this->*save)("u:-1h", u, t - hours(1));
      (this->*save)("u:t", u, t);
      (this->*save)("u:+1h", u, t + hours(1));
      (this->*save)("v:-1h", v, t - hours(1));
      (this->*save)("v:+1h", v, t + hours(1));
    }
    ASSERT_FALSE(c.del(u)) << c.name;
    for (const char* coll : {"output_data_unit", "average_output_data_unit"}) {
      std::set<std::string> left;
      for (const auto& unit : {u, v}) {
        for (const auto& d : raw.Find(db, coll, BsonDoc().Text("unit_id", unit))) {
          left.insert(test_support::ValueJson(d, "id"));
        }
      }
      std::set<std::string> want;
      // Only the collection that the case names may have changed; the other must still hold all
      // five records.
      for (const auto& id : std::string(coll) == c.coll ? c.left_in_coll : all) {
        // ValueJson answers a string with its JSON quotes, so the expected ids get them too.
        want.insert("\"" + id + "\"");
      }
      EXPECT_EQ(left, want) << c.name << " in " << coll;
    }
  }
  // Having nothing to delete is no error.
  EXPECT_THAT(ctx->DeleteOldOutputData("nobody", t), IsOk());
}

TEST_F(MeasurementStoreTest, SavesInsertEveryTimeAndFindsById) {
  // The fraction is a whole number of milliseconds, which a BSON date holds exactly, so the record
  // read back can equal the one saved.
  const Instant t = At("2024-03-01T12:00:00.250Z");
  CaptureSink sink;
  SaveInst("x", "u", t);
  // Saving the same record again adds a second document: the "id" of a measurement need not be
  // unique, and each insertion gets its own "_id".
  SaveInst("x", "u", t);
  auto docs = raw.Find(db, "output_data_unit");
  ASSERT_EQ(docs.size(), 2u);
  const std::vector<std::string> keys = Keys(docs[0]);
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.front(), "_id");
  EXPECT_NE(test_support::ValueJson(docs[0], "_id"), test_support::ValueJson(docs[1], "_id"));
  EXPECT_EQ(test_support::ValueJson(docs[0], "id"), test_support::ValueJson(docs[1], "id"));
  // The line after each insertion shows the new document's "_id".
  auto debugs = sink.Messages(Level::Debug);
  // Two lines per save: the record before the insertion at 0 and 2, the new "_id" after it at 1
  // and 3.
  ASSERT_EQ(debugs.size(), 4u);
  EXPECT_EQ(debugs[0], "Save Output DAta Unit:" + ValueText(Inst("x", "u", t)));
  // The digits of each stored "_id" are searched for in both lines, so the check does not depend
  // on the order in which the find returned the documents.
  std::set<std::string> stored_ids, logged_ids;
  for (const auto& d : docs) stored_ids.insert(OidHex(test_support::ValueJson(d, "_id")));
  for (const auto& line : {debugs[1], debugs[3]}) {
    for (const auto& hex : stored_ids) {
      if (line.find(hex) != std::string::npos) logged_ids.insert(hex);
    }
  }
  EXPECT_EQ(logged_ids, stored_ids) << debugs[1] << " / " << debugs[3];

  // Two documents have this "id", but they differ only in "_id", so either one gives the expected
  // record.
  auto [found, err] = ctx->GetOutputDataUnitById("x");
  ASSERT_THAT(err, IsOk());
  EXPECT_EQ(found, Inst("x", "u", t));

  // The size checks that follow count every line, so those of the earlier saves have to go.
  sink.Clear();
  SaveAvg("a", "u", t);
  // Saving an average logs at Info, whereas an instantaneous record is logged at Debug.
  auto infos = sink.Messages(Level::Info);
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_EQ(infos[0], "Save Average Output:" + ValueText(Avg("a", "u", t)));
  EXPECT_EQ(ctx->GetAverageOutputDataUnitById("a").first, Avg("a", "u", t));

  sink.Clear();
  // A miss is both answered and logged: the caller gets a default record with ErrNoDocuments, and
  // the text of that error appears as a warning.
  auto [miss, miss_err] = ctx->GetOutputDataUnitById("nope");
  EXPECT_EQ(miss_err, lib_util::ErrNoDocuments());
  EXPECT_EQ(miss, OutputDataUnit{});
  EXPECT_EQ(sink.Messages(Level::Warn), std::vector<std::string>{miss_err.message()});
  EXPECT_EQ(sink.Messages(Level::Debug), std::vector<std::string>{"Find inst data by id: 'nope'"});
  auto [amiss, amiss_err] = ctx->GetAverageOutputDataUnitById("nope");
  EXPECT_EQ(amiss_err, lib_util::ErrNoDocuments());
  EXPECT_EQ(amiss, AverageOutputDataUnit{});
}

TEST_F(MeasurementStoreTest, AnUnsignedValueBeyondTheSignedRangeIsNotStored) {
  OutputDataUnit r = Inst("big", "u", At("2024-03-01T12:00:00Z"));
  // BSON has signed 64-bit integers only, so 2^64 - 1 does not fit; converted blindly it would be
  // stored as -1. The save answers an error and leaves the collection empty.
  r.GazinLiquidPercent = std::numeric_limits<uint64_t>::max();
  EXPECT_THAT(ctx->SaveOutputDataUnit(r), Not(IsOk()));
  EXPECT_EQ(raw.Count(db, "output_data_unit"), 0);
}

TEST_F(MeasurementStoreTest, ReadsLogTheirOwnLines) {
  const Instant now = At("2024-03-01T12:30:00Z");
  ScopedTz tz("UTC");
  test_support::ScopedClock fixed(now);
  SaveAvg("a", "u", now);
  SaveInst("i", "u", now);
  const Instant start = At("2024-03-01T00:00:00Z"), end = At("2024-03-02T00:00:00Z");

  // Created after the two saves, which log lines of their own.
  CaptureSink sink;
  lib_util::IgnoreError(ctx->GetAverageOutputDataUnitSince("u", 3),
                        "only its log lines are checked");
  // Three hours before 12:30 is 09:30, and the line shows the start already cut to the hour,
  // 09:00. The comparison is exact, so the odd wording and the missing space before "hours" are
  // part of what is checked.
  EXPECT_EQ(
      sink.Messages(Level::Debug),
      (std::vector<std::string>{"PPPPPPPPPPPPPPPPPPPPPPPPPPPPP timeStart = " +
                                    ValueText(At("2024-03-01T09:00:00Z")) + "hours = 3",
                                "PPPPPPPPPPPPPPPPPPPPPPPPPPPPP resultsresultsresultsresults = 1"}));
  sink.Clear();
  lib_util::IgnoreError(ctx->GetOutputDataForDay("u", start), "only its log lines are checked");
  EXPECT_EQ(sink.Messages(Level::Warn), std::vector<std::string>{ValueText(start)});
  sink.Clear();
  lib_util::IgnoreError(ctx->GetOutputDataTimeRange("u", start, end),
                        "only its log lines are checked");
  EXPECT_EQ(sink.Messages(Level::Debug),
            (std::vector<std::string>{"TimeStart:" + ValueText(start) + "TimeEnd:" + ValueText(end),
                                      "List of data output for date range:" + ValueText(start) +
                                          " to " + ValueText(end) + " count:1"}));
  // One clearing serves the next three reads, because none of them may log a line up to Debug.
  sink.Clear();
  lib_util::IgnoreError(ctx->GetOutputDataUnitSince("u", 1), "only its log lines are checked");
  lib_util::IgnoreError(ctx->GetAverageOutputTimeRange("u", start, end),
                        "only its log lines are checked");
  lib_util::IgnoreError(ctx->GetTotalMeasuresForUnit("u"), "only its log lines are checked");
  EXPECT_TRUE(sink.MessagesUpTo(Level::Debug).empty());
}

TEST_F(MeasurementStoreTest, AWindowWithAnUnreadableRecordAnswersNothingAndTheError) {
  const Instant t = At("2024-03-01T12:00:00Z");
  SaveInst("good", "u", t);
  // Inserted directly, because the store writes the weight as a number; text in its place cannot
  // be read back into the record.
  raw.Insert(db,
             "output_data_unit",
             BsonDoc()
                 .Time("date_time", t + seconds(1))
                 .Text("unit_id", "u")
                 .Text("tank_weight", "heavy"));
  auto [list, err] = ctx->GetOutputDataTimeRange("u", t - hours(1), t + hours(1));
  EXPECT_THAT(err, Not(IsOk()));
  // The readable record "good" is withheld as well, so a caller does not take part of a window for
  // the whole.
  EXPECT_TRUE(list.empty());
}

// The five time-window reads end the process when their find fails.
TEST(MeasurementWindowsDeathTest, AFailedFindEndsTheProcess) {
  // Creating the pool succeeds although no server answers at the address; the failure comes only
  // with the first operation.
  auto [pool, err] =
      mongo::ClientPool::Create("mongodb://127.0.0.77:27017", std::chrono::milliseconds(200));
  ASSERT_THAT(err, IsOk());
  mongoCtx ctx("unreachable", pool);
  const Instant t = At("2024-03-01T12:00:00Z");
  // Each read is wrapped in a function so that it runs inside EXPECT_EXIT below and not while the
  // table is built.
  std::pair<const char*, std::function<void()>> reads[] = {
      {"GetOutputDataUnitSince",
       [&] {
         lib_util::IgnoreError(ctx.GetOutputDataUnitSince("u", 1),
                               "only its log lines are checked");
       }},
      {"GetAverageOutputDataUnitSince",
       [&] {
         lib_util::IgnoreError(ctx.GetAverageOutputDataUnitSince("u", 1),
                               "only its log lines are checked");
       }},
      {"GetOutputDataForDay",
       [&] {
         lib_util::IgnoreError(ctx.GetOutputDataForDay("u", t), "only its log lines are checked");
       }},
      {"GetOutputDataTimeRange",
       [&] {
         lib_util::IgnoreError(ctx.GetOutputDataTimeRange("u", t, t + hours(1)),
                               "only its log lines are checked");
       }},
      {"GetAverageOutputTimeRange",
       [&] {
         lib_util::IgnoreError(ctx.GetAverageOutputTimeRange("u", t, t + hours(1)),
                               "only its log lines are checked");
       }},
  };
  for (auto& [name, call] : reads) {
    // The call runs in a child process, so the test itself survives the exit. A read that
    // returned, ended with another code or wrote no "FATAL" text to standard error would fail
    // here.
    EXPECT_EXIT(call(), ::testing::ExitedWithCode(1), "FATAL .*") << name;
  }
}

// Every other measurement operation answers the failure and carries on.
TEST(MeasurementUnreachableTest, OtherOperationsAnswerTheError) {
  auto [pool, perr] =
      mongo::ClientPool::Create("mongodb://127.0.0.77:27017", std::chrono::milliseconds(200));
  ASSERT_THAT(perr, IsOk());
  mongoCtx ctx("unreachable", pool);
  const Instant t = At("2024-03-01T12:00:00Z");
  // A save, a find by id, the count and a deletion stand for the rest. IsUnreachable tells a lost
  // server from a missing record, and an exit in one of them would end the test program before the
  // next line.
  EXPECT_TRUE(lib_util::IsUnreachable(ctx.SaveOutputDataUnit(Inst("i", "u", t))));
  EXPECT_TRUE(lib_util::IsUnreachable(ctx.GetOutputDataUnitById("i").second));
  EXPECT_TRUE(lib_util::IsUnreachable(ctx.GetTotalMeasuresForUnit("u").second));
  EXPECT_TRUE(lib_util::IsUnreachable(ctx.DeleteOldAverageData("u", t)));
}

}  // namespace
}  // namespace data_save_test
