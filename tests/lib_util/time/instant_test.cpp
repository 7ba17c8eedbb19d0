#include "lib_util/time/instant.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "lib_util/strconv.h"
#include "lib_util/time/clock.h"

namespace lib_util_test {
namespace {

using lib_util::Instant;
using lib_util::LogText;

TEST(Instant, ZeroIsYearOneAndMillisecondsAreKept) {
  Instant zero;
  EXPECT_TRUE(zero.IsZero());
  EXPECT_EQ(zero.UnixMillis(), -62135596800000);
  EXPECT_EQ(zero.RFC3339(), "0001-01-01T00:00:00Z");
  Instant t = Instant::FromUnixMicros(1709287200123456);
  EXPECT_EQ(t.TruncatedToMillis().UnixMicros(), 1709287200123000);
  EXPECT_EQ(Instant::FromUnixMillis(-1).RFC3339(), "1969-12-31T23:59:59.999Z");
}

// A stored date may hold any 64-bit count of milliseconds; beyond what an
// Instant holds it comes back as the nearest end, without overflow.
TEST(Instant, MillisecondsBeyondTheRangeAreClamped) {
  const int64_t max_ms = 106751991 * int64_t{86400000};  // whole days of microseconds in int64
  EXPECT_EQ(Instant::FromUnixMillis(std::numeric_limits<int64_t>::max()).UnixMillis(), max_ms);
  EXPECT_EQ(Instant::FromUnixMillis(std::numeric_limits<int64_t>::min()).UnixMillis(), -max_ms);
  EXPECT_EQ(Instant::FromUnixMillis(max_ms + 1).UnixMillis(), max_ms);
  EXPECT_EQ(Instant::FromUnixMillis(-max_ms).UnixMillis(), -max_ms);
  // Its texts are made without overflow (the year itself is not representable).
  EXPECT_FALSE(Instant::FromUnixMillis(-max_ms).RFC3339().empty());
  EXPECT_FALSE(LogText(Instant::FromUnixMillis(max_ms), true).empty());
}

TEST(Instant, RFC3339RoundTripsAndRejectsMalformedText) {
  struct Case {
    const char* text;
    const char* canonical;  // nullptr: rejected
  } cases[] = {
      {"2024-03-01T10:00:00Z", "2024-03-01T10:00:00Z"},
      {"2024-03-01T10:00:00.5Z", "2024-03-01T10:00:00.5Z"},
      {"2024-03-01T10:00:00.123456789Z", "2024-03-01T10:00:00.123456Z"},
      {"2024-03-01T11:00:00+01:00", "2024-03-01T10:00:00Z"},
      {"2024-03-01T05:30:00-04:30", "2024-03-01T10:00:00Z"},
      {"2024-03-01 10:00:00Z", nullptr},
      {"2024-02-30T10:00:00Z", nullptr},
      {"2024-03-01T10:00:00", nullptr},
      {"2024-03-01T10:00:00.Z", nullptr},
      {"2024-03-01T10:00:00Zjunk", nullptr},
  };
  for (const auto& c : cases) {
    auto parsed = Instant::ParseRFC3339(c.text);
    if (c.canonical == nullptr) {
      EXPECT_FALSE(parsed.has_value()) << c.text;
    } else {
      ASSERT_TRUE(parsed.has_value()) << c.text;
      EXPECT_EQ(parsed->RFC3339(), c.canonical);
    }
  }
}

}  // namespace
}  // namespace lib_util_test
