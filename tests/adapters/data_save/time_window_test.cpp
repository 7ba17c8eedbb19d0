// The hour arithmetic of the measurement and event windows: the local start
// of an hour, and hours counted back without overflow at the edges of the
// count and of the instant's range (the event journal holds at the first
// instant, the measurement windows at the earliest window start).
#include "adapters/data_save/time_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <set>

#include "adapters/data_save/mongo/requests.h"
#include "lib_util/log/capture_sink.h"
#include "lib_util/time/clock.h"
#include "support/clock.h"
#include "support/store_fixture.h"

namespace data_save_test {

using data_save::EarliestWindowStart;
using data_save::FirstInstant;
using data_save::HoursBefore;
using data_save::LastInstant;
using data_save::roundToStartOfHour;

namespace {

using lib_util::Instant;
using std::chrono::hours;

using test_support::At;

using test_support::ScopedTz;

using IdsCall = std::function<lib_util::Result<std::set<std::string>>()>;

// Each row is checked under its own zone, because the start of an hour depends on the local
// offset. In Asia/Kolkata 10:40:12+05:30 is 05:10:12Z; cutting the minutes in UTC would give 10:30
// local time, while the expected start is 10:00 local, or 04:30Z.
TEST(RoundToStartOfHourTest, LocalHourWithTheOffsetInForce) {
  struct Case {
    const char* zone;
    const char* t;
    const char* want;
  };
  // The two Paris rows share the wall time 02:30 on the night the clocks go back: with +02:00 it
  // is 00:30Z, with +01:00 it is 01:30Z. Their hours start at 00:00Z and 01:00Z, so the result
  // must keep the offset of its input and not pick one from the wall time alone.
  const Case cases[] = {
      {"Asia/Kolkata", "2024-03-01T10:40:12.345678+05:30", "2024-03-01T10:00:00+05:30"},
      {"Asia/Kolkata", "2024-03-01T10:00:00+05:30", "2024-03-01T10:00:00+05:30"},
      {"Asia/Kolkata", "2024-03-01T10:59:59.999999+05:30", "2024-03-01T10:00:00+05:30"},
      {"America/St_Johns", "2024-01-10T00:15:00-03:30", "2024-01-10T00:00:00-03:30"},
      {"UTC", "2024-03-01T12:34:56Z", "2024-03-01T12:00:00Z"},
      {"Europe/Paris", "2024-10-27T02:30:00+01:00", "2024-10-27T02:00:00+01:00"},
      {"Europe/Paris", "2024-10-27T02:30:00+02:00", "2024-10-27T02:00:00+02:00"},
      {"UTC", "0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z"},
  };
  for (const auto& c : cases) {
    // The zone has to be in force while roundToStartOfHour runs, and each pass ends it before the
    // next row sets another.
    ScopedTz tz(c.zone);
    EXPECT_EQ(roundToStartOfHour(At(c.t)), At(c.want)) << c.zone << " " << c.t;
  }
}

TEST(HoursBeforeTest, SaturatesInsteadOfOverflowing) {
  const Instant now = At("2024-03-01T12:30:00Z");
  EXPECT_EQ(HoursBefore(now, 0), now);
  EXPECT_EQ(HoursBefore(now, 25), now - hours(25));
  // 2^40 hours is about 4.0e21 microseconds, past the int64 limit of about 9.2e18, so the answer
  // must be the floor and not a wrapped instant.
  EXPECT_EQ(HoursBefore(now, uint64_t{1} << 40), EarliestWindowStart());
  // Turned into int64, this count would become -1 and the window would start one hour in the
  // future.
  EXPECT_EQ(HoursBefore(now, std::numeric_limits<uint64_t>::max()), EarliestWindowStart());
  // The floor lies before the default Instant, which is the start of year 1, so a record carrying
  // that zero time still falls after it.
  EXPECT_LT(EarliestWindowStart(), Instant());
}

// These limits feed kMaxFittingHours: 2^63 - 1 divided by 3,600,000,000 microseconds an hour gives
// 2,562,047,788 whole hours, and one hour more no longer fits.
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
// The largest count whose microseconds fit in int64.
constexpr int64_t kMaxFittingHours = kInt64Max / (int64_t{3600} * 1000 * 1000);

// The signed form takes its floor as third argument and is held at both ends. A product that fits
// is not enough: the subtraction after it can still leave the range, as the rows from year 1 and
// with -kMaxFittingHours show. The int64 min row also rules out negating the count, since that
// value has no positive counterpart.
TEST(HoursBeforeEdges, EventWindowsHeldAtTheEndsOfTheRange) {
  const Instant now = At("2024-03-01T10:00:00Z");
  const Instant first = FirstInstant();
  const Instant last = LastInstant();
  struct Case {
    const char* what;
    Instant now;
    int64_t hours;
    Instant want;
  };
  // clang-format off
  const Case cases[] = {
      {"zero", now, 0, now},
      {"a day", now, 24, now - hours(24)},
      {"negative reaches into the future", now, -24, now + hours(24)},
      {"largest fitting count, start still in range", now, kMaxFittingHours,
       now - hours(kMaxFittingHours)},
      {"largest fitting count from year 1 goes past the first instant", Instant(),
       kMaxFittingHours, first},
      {"largest fitting negative count goes past the last instant", now, -kMaxFittingHours, last},
      {"count whose microseconds overflow", now, kMaxFittingHours + 1, first},
      {"int64 max", now, kInt64Max, first},
      {"int64 min", now, kInt64Min, last},
      {"from the first instant", first, 1, first},
      {"from the last instant, negative", last, -1, last},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(HoursBefore(c.now, c.hours, FirstInstant()), c.want) << c.what;
  }
}

TEST(HoursBeforeEdges, MeasurementWindowsHeldAtTheEarliestWindowStart) {
  const Instant now = At("2024-03-01T10:00:00Z");
  const Instant floor = EarliestWindowStart();
  const int64_t to_floor = std::chrono::duration_cast<hours>(now - floor).count();
  // The cast to hours drops any remainder, so without this check the rows built from to_floor
  // could miss the floor by part of an hour.
  ASSERT_EQ(now - hours(to_floor), floor) << "now is a whole number of hours after the floor";
  struct Case {
    const char* what;
    Instant now;
    uint64_t hours;
    Instant want;
  };
  // The last two rows count back zero hours: the floor applies to the result itself, so a now that
  // is already earlier is raised to it.
  const Case cases[] = {
      {"zero", now, 0, now},
      {"25 hours", now, 25, now - hours(25)},
      {"one hour short of the floor", now, static_cast<uint64_t>(to_floor - 1), floor + hours(1)},
      {"exactly to the floor", now, static_cast<uint64_t>(to_floor), floor},
      {"one hour past the floor", now, static_cast<uint64_t>(to_floor + 1), floor},
      {"2^40", now, uint64_t{1} << 40, floor},
      {"past the int64 range", now, static_cast<uint64_t>(kInt64Max) + 1, floor},
      {"uint64 max", now, std::numeric_limits<uint64_t>::max(), floor},
      {"now before the floor", FirstInstant(), 0, floor},
      {"now at the floor", floor, 0, floor},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HoursBefore(c.now, c.hours), c.want) << c.what;
  }
}

}  // namespace
}  // namespace data_save_test
