// The hour arithmetic of the measurement windows: the local start of an hour
// and hours counted back without overflow.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <set>

#include "support/store_fixture.h"
#include "adapters/data_save/measurement_time.h"
#include "adapters/data_save/mongo/requests.h"
#include "lib_util/log/capture_sink.h"
#include "lib_util/time/clock.h"
#include "support/clock.h"

namespace data_save {
namespace {

using lib_util::Instant;
using std::chrono::hours;

// Checks the two window helpers against fixed instants: rounding down to the local hour and
// counting hours back to a floor. At turns each RFC 3339 literal into an Instant and dereferences
// the parse result unchecked, so a literal must parse. Expected and actual values are compared as
// instants.
Instant At(const char* rfc3339) { return *Instant::ParseRFC3339(rfc3339); }

using test_support::ScopedTz;

using IdsCall = std::function<std::pair<std::set<std::string>, lib_util::Error>()>;

TEST(RoundToStartOfHourTest, LocalHourWithTheOffsetInForce) {
  struct Case {
    const char* zone;
    const char* t;
    const char* want;
  };
  // Kolkata shows why UTC hours are not enough: 10:40+05:30 is 05:10Z, and cutting that to 05:00Z
  // would give 10:30 local. In Paris 02:30 occurs twice that night, and each must keep its own
  // offset.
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
    // The rounding takes no zone argument, so the case's zone must be in force before the call.
    ScopedTz tz(c.zone);
    EXPECT_EQ(roundToStartOfHour(At(c.t)), At(c.want)) << c.zone << " " << c.t;
  }
}

TEST(HoursBeforeTest, SaturatesInsteadOfOverflowing) {
  const Instant now = At("2024-03-01T12:30:00Z");
  EXPECT_EQ(HoursBefore(now, 0), now);
  EXPECT_EQ(HoursBefore(now, 25), now - hours(25));
  // 2^40 hours is roughly 125 million years, and the maximum uint64_t would become -1 as a signed
  // count; both must land on the floor.
  EXPECT_EQ(HoursBefore(now, uint64_t{1} << 40), EarliestWindowStart());
  EXPECT_EQ(HoursBefore(now, std::numeric_limits<uint64_t>::max()), EarliestWindowStart());
  EXPECT_LT(EarliestWindowStart(), Instant());
}

}  // namespace
}  // namespace data_save
