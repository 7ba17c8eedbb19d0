/*
 * Replaces the clock and the sleep with lambdas, checks that calls reach them, then restores the
 * real ones.
 */
#include "lib_util/time/clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "lib_util/strconv.h"
#include "lib_util/time/clock.h"

namespace lib_util_test {
namespace {

namespace clock = lib_util::clock;
using lib_util::Instant;

TEST(Clock, ReplacementsAreUsedAndRestored) {
  Instant fixed = Instant::FromUnixMillis(1000);
  std::chrono::microseconds slept{0};
  clock::SetNowForTest([&] { return fixed; });
  clock::SetSleepForTest([&](std::chrono::microseconds d) { slept += d; });
  EXPECT_EQ(clock::Now(), fixed);
  clock::Sleep(std::chrono::hours(1));
  EXPECT_EQ(slept, std::chrono::hours(1));
  // The lambdas refer to locals of this test, so both must be removed before it returns.
  clock::SetNowForTest(nullptr);
  clock::SetSleepForTest(nullptr);
  EXPECT_GT(clock::Now().UnixMillis(), 1700000000000);
}

}  // namespace
}  // namespace lib_util_test
