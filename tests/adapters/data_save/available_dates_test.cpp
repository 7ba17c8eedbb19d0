// The available-dates query on a real server, and its day parsing and day
// starts in named zones.
#include "adapters/data_save/available_dates.h"

#include <gtest/gtest.h>

#include <set>

#include "adapters/data_save/mongo/requests.h"
#include "lib_util/log/capture_sink.h"
#include "store_helpers.h"
#include "support/clock.h"
#include "support/error_matchers.h"
#include "support/store_fixture.h"

using test_support::IsOk;
using testing::Not;

namespace data_save_test {

namespace mongo = data_save::mongo;
using data_save::CivilDay;
using data_save::LoadZone;
using data_save::mongoCtx;
using data_save::ParseCivilDay;
using data_save::StartOfDay;
using test_support::StoreTest;

namespace {

using entities::AverageOutputDataUnit;
using entities::OutputDataUnit;
using lib_util::Instant;
using lib_util::log::CaptureSink;
using lib_util::log::Level;
using std::chrono::minutes;

using data_save_test::Sorted;
using test_support::At;

// The two helpers fill different collections: SaveAvg feeds the one that GetAvgAvailableDate
// reads, SaveInst the one behind GetOutputAvailableDate. A test must pair them accordingly.
class AvailableDatesTest : public StoreTest {
 protected:
  // Only the unit and the time are set, since the query filters on the one and cuts days from the
  // other. A failed assertion here returns from the helper only; the calling test is marked as
  // failed but goes on.
  void SaveAvg(const std::string& unit, Instant t) {
    AverageOutputDataUnit r;
    r.BaseOutputData.UnitId = unit;
    r.BaseOutputData.DateTime = t;
    ASSERT_THAT(ctx->SaveAverageOutputDataUnit(r), IsOk());
  }
  void SaveInst(const std::string& unit, Instant t) {
    OutputDataUnit r;
    r.BaseOutputData.UnitId = unit;
    r.BaseOutputData.DateTime = t;
    ASSERT_THAT(ctx->SaveOutputDataUnit(r), IsOk());
  }
};

// In Paris, at +01:00, the records of u fall at 00:30 and 01:30 on 2 March, which is one day. In
// UTC they lie on either side of midnight and give two. Each answer is the instant at which the
// day starts in the requested zone.
TEST_F(AvailableDatesTest, DaysAreCutInTheRequestedZone) {
  SaveAvg("u", At("2024-03-01T23:30:00Z"));
  SaveAvg("u", At("2024-03-02T00:30:00Z"));
  // This record would add 5 March to both answers if the unit were not part of the filter.
  SaveAvg("other", At("2024-03-05T12:00:00Z"));

  auto [paris, err] = ctx->GetAvgAvailableDate("u", "Europe/Paris");
  ASSERT_THAT(err, IsOk());
  EXPECT_EQ(paris, std::vector<Instant>{At("2024-03-02T00:00:00+01:00")});

  auto [utc, err2] = ctx->GetAvgAvailableDate("u", "UTC");
  ASSERT_THAT(err2, IsOk());
  EXPECT_EQ(Sorted(utc),
            (std::vector<Instant>{At("2024-03-01T00:00:00Z"), At("2024-03-02T00:00:00Z")}));
}

TEST_F(AvailableDatesTest, ManyRecordsOfOneDayGiveOneDate) {
  // The step is 61 minutes, so the last record lies 19 * 61 = 1159 minutes after 00:10, at 19:29.
  // All twenty stay within 1 March while hour and minute keep changing.
  for (int i = 0; i < 20; ++i) SaveInst("u", At("2024-03-01T00:10:00Z") + minutes(60 * i + i));
  // The sink is created after the saves, so that the exact list of messages below holds only what
  // the query logs.
  CaptureSink sink;
  auto [days, err] = ctx->GetOutputAvailableDate("u", "UTC");
  ASSERT_THAT(err, IsOk());
  EXPECT_EQ(days, std::vector<Instant>{At("2024-03-01T00:00:00Z")});
  EXPECT_EQ(sink.Messages(Level::Debug),
            (std::vector<std::string>{
                "Get available dates from collection 'output_data_unit' for unit: 'u' with "
                "timezone: UTC",
                "Found 1 unique dates from collection 'output_data_unit' for unit u in timezone "
                "UTC"}));
}

// The same unit has different days in each collection, so a query that read the wrong one, or
// both, would show up.
TEST_F(AvailableDatesTest, EachCollectionAnswersItsOwnDays) {
  SaveAvg("u", At("2024-03-01T12:00:00Z"));
  SaveInst("u", At("2024-03-03T12:00:00Z"));
  SaveInst("u", At("2024-03-04T12:00:00Z"));
  EXPECT_EQ(ctx->GetAvgAvailableDate("u", "UTC").first,
            std::vector<Instant>{At("2024-03-01T00:00:00Z")});
  EXPECT_EQ(Sorted(ctx->GetOutputAvailableDate("u", "UTC").first),
            (std::vector<Instant>{At("2024-03-03T00:00:00Z"), At("2024-03-04T00:00:00Z")}));
}

TEST_F(AvailableDatesTest, NoRecordsIsAnEmptyListAndNoError) {
  // With a record of another unit present, the empty answer comes from the unit filter and not
  // from an empty collection.
  SaveAvg("other", At("2024-03-01T12:00:00Z"));
  CaptureSink sink;
  auto [days, err] = ctx->GetAvgAvailableDate("nobody", "Europe/Paris");
  EXPECT_THAT(err, IsOk());
  EXPECT_TRUE(days.empty());
  EXPECT_TRUE(sink.Has(Level::Debug,
                       "Found 0 unique dates from collection 'average_output_data_unit' for unit "
                       "nobody in timezone Europe/Paris"));
}

TEST_F(AvailableDatesTest, MidnightThatDoesNotExistGivesTheDaysFirstInstant) {
  // Summer time began at 00:00 on 4 November 2018 in Sao Paulo: the day starts at 01:00 (-02:00).
  SaveAvg("u", At("2018-11-04T12:00:00-02:00"));
  // The day before the change still runs at -03:00 and starts at an ordinary midnight, so one
  // answer has to use two offsets of the same zone.
  SaveAvg("u", At("2018-11-03T12:00:00-03:00"));
  auto [days, err] = ctx->GetAvgAvailableDate("u", "America/Sao_Paulo");
  ASSERT_THAT(err, IsOk());
  EXPECT_EQ(
      Sorted(days),
      (std::vector<Instant>{At("2018-11-03T00:00:00-03:00"), At("2018-11-04T01:00:00-02:00")}));
}

// An unknown zone is answered before anything is sent: on a context whose
// server answers nothing, the answer is still the zone error.
TEST(AvailableDatesZoneTest, UnknownZoneIsRefusedBeforeAnyRequest) {
  auto [pool, perr] =
      mongo::ClientPool::Create("mongodb://127.0.0.77:27017", std::chrono::milliseconds(200));
  ASSERT_THAT(perr, IsOk());
  mongoCtx ctx("unreachable", pool);
  // Some of these are paths that could lead to an existing zone file, such as
  // "Europe/../Europe/Paris", and one differs from a known name only in case. They must be refused
  // just like a name that does not exist.
  for (const char* zone : {"Mars/Olympus",
                           "",
                           "../../../../etc/passwd",
                           "/etc/localtime",
                           "Europe/../Europe/Paris",
                           "europe/paris"}) {
    // A new sink for each zone keeps the exact comparison below to the single message of this
    // pass.
    CaptureSink sink;
    auto [days, err] = ctx.GetAvgAvailableDate("u", zone);
    EXPECT_THAT(err, Not(IsOk())) << zone;
    // An unreachable error would mean that a request had been sent before the zone was checked.
    EXPECT_FALSE(lib_util::IsUnreachable(err)) << zone << ": " << err.message();
    EXPECT_TRUE(days.empty());
    EXPECT_EQ(sink.Messages(Level::Error),
              std::vector<std::string>{"Error loading timezone " + std::string(zone) + ": " +
                                       err.message()})
        << zone;
  }
  // A known zone does reach the server, whose failure is the aggregation's.
  CaptureSink sink;
  auto [days, err] = ctx.GetOutputAvailableDate("u", "UTC");
  EXPECT_TRUE(lib_util::IsUnreachable(err)) << err.message();
  EXPECT_TRUE(sink.Has(Level::Error,
                       "Error aggregating data from collection 'output_data_unit' "
                       "for unit u: " +
                           err.message()));
}

// The parser wants fixed widths and a day that exists: 29 February passes in 2024, a leap year,
// and fails in 2023. "+024-03-01" has the right length, so it is the sign that must be refused.
// The zeros in the refused rows are fillers and are not compared.
TEST(CivilDayTest, OnlyYyyyMmDdNamingARealDayParses) {
  struct Case {
    const char* text;
    bool ok;
    int y;
    unsigned m, d;
  };
  const Case cases[] = {
      {"2024-03-01", true, 2024, 3, 1},
      {"2024-02-29", true, 2024, 2, 29},
      {"0001-01-01", true, 1, 1, 1},
      {"2023-02-29", false, 0, 0, 0},
      {"2024-13-01", false, 0, 0, 0},
      {"2024-00-10", false, 0, 0, 0},
      {"2024-3-01", false, 0, 0, 0},
      {"2024-03-1", false, 0, 0, 0},
      {"2024-03-01x", false, 0, 0, 0},
      {" 2024-03-01", false, 0, 0, 0},
      {"2024/03/01", false, 0, 0, 0},
      {"+024-03-01", false, 0, 0, 0},
      {"", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    auto [day, err] = ParseCivilDay(c.text);
    EXPECT_EQ(!err, c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(day.year, c.y) << c.text;
      EXPECT_EQ(day.month, c.m) << c.text;
      EXPECT_EQ(day.day, c.d) << c.text;
    } else {
      // The error has to quote the refused text, so that a caller can tell which input was wrong.
      EXPECT_NE(err.message().find(c.text), std::string::npos) << err.message();
    }
  }
}

TEST(StartOfDayTest, MidnightOrTheFirstInstantOfTheDay) {
  struct Case {
    const char* zone;
    CivilDay day;
    const char* want;
  };
  // The wanted times carry their offset because they are compared as instants. For Sao Paulo,
  // 01:00 at -02:00 is 03:00 UTC, the moment the old offset would have called midnight. For
  // Havana, the first midnight at -04:00 is 04:00 UTC, and the second comes an hour later.
  const Case cases[] = {
      {"UTC", {2024, 3, 1}, "2024-03-01T00:00:00Z"},
      {"Europe/Paris", {2024, 7, 1}, "2024-07-01T00:00:00+02:00"},
      {"Asia/Kolkata", {2024, 3, 1}, "2024-03-01T00:00:00+05:30"},
      // Midnight skipped: the day starts when the clock jumps to 01:00.
      {"America/Sao_Paulo", {2018, 11, 4}, "2018-11-04T01:00:00-02:00"},
      // Midnight twice (clocks back from 01:00 to 00:00): the first one.
      {"America/Havana", {2023, 11, 5}, "2023-11-05T00:00:00-04:00"},
  };
  for (const auto& c : cases) {
    auto [zone, err] = LoadZone(c.zone);
    ASSERT_THAT(err, IsOk()) << c.zone;
    EXPECT_EQ(StartOfDay(zone, c.day), At(c.want)) << c.zone;
  }
}

}  // namespace
}  // namespace data_save_test
