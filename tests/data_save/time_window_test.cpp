// The window start "hours back from now" at the edges of the count and of
// the instant's range, as the event journal (held at the first instant) and
// the measurement windows (held at the earliest window start) use it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>

#include "adapters/data_save/time_window.h"

namespace data_save {
namespace {

using lib_util::Instant;
using std::chrono::hours;

// Runs HoursBefore through tables of edge cases in both of its forms: a signed count with a floor
// passed in, and an unsigned count held at EarliestWindowStart. The rule under test is that a
// count or a result outside the range is held at an end of that range and never wraps around. Each
// row carries a text that names it when it fails.
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
// The largest count whose microseconds fit in int64.
constexpr int64_t kMaxFittingHours = kInt64Max / (int64_t{3600} * 1000 * 1000);

// The parse result is dereferenced unchecked, so the text must be valid RFC 3339.
Instant At(const char* rfc3339) { return *Instant::ParseRFC3339(rfc3339); }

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
  // The largest fitting count is 9223372036854775807 / 3600000000 = 2562047788 hours, and one hour
  // more overflows the microseconds. The int64 min row matters because that value has no positive
  // counterpart, so it cannot simply be negated.
  const Case cases[] = {
      {"zero", now, 0, now},
      {"a day", now, 24, now - hours(24)},
      {"negative reaches into the future", now, -24, now + hours(24)},
      {"largest fitting count, start still in range", now, kMaxFittingHours,
       now - hours(kMaxFittingHours)},
      {"largest fitting count from year 1 goes past the first instant", Instant(),
       kMaxFittingHours, first},
      {"largest fitting negative count goes past the last instant", now, -kMaxFittingHours,
       last},
      {"count whose microseconds overflow", now, kMaxFittingHours + 1, first},
      {"int64 max", now, kInt64Max, first},
      {"int64 min", now, kInt64Min, last},
      {"from the first instant", first, 1, first},
      {"from the last instant, negative", last, -1, last},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HoursBefore(c.now, c.hours, FirstInstant()), c.want) << c.what;
  }
}

TEST(HoursBeforeEdges, MeasurementWindowsHeldAtTheEarliestWindowStart) {
  const Instant now = At("2024-03-01T10:00:00Z");
  const Instant floor = EarliestWindowStart();
  // duration_cast drops any remainder. The assertion after it makes sure there was none, since the
  // rows one hour either side of the floor depend on an exact count.
  const int64_t to_floor = std::chrono::duration_cast<hours>(now - floor).count();
  ASSERT_EQ(now - hours(to_floor), floor) << "now is a whole number of hours after the floor";
  struct Case {
    const char* what;
    Instant now;
    // The count is unsigned here, so 2^63 is a legal input. Converted to int64 it would turn
    // negative and move the window into the future.
    uint64_t hours;
    Instant want;
  };
  // The last two rows show that the floor wins even with a count of 0: a "now" before the floor
  // gives a start later than "now".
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
}  // namespace data_save
