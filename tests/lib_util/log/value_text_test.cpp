#include <gtest/gtest.h>

#include <thread>

#include "lib_util/error.h"
#include "lib_util/log/capture_sink.h"
#include "lib_util/log/format.h"
#include "lib_util/log/logger.h"
#include "lib_util/time/instant.h"

namespace lib_util_test {
namespace {

using lib_util::Instant;
using lib_util::log::FloatText;
using lib_util::log::ValueText;

TEST(ValueText, NumbersAndInstants) {
  struct Case {
    double v;
    const char* want;
  } floats[] = {{0, "0"},
                {1, "1"},
                {12.5, "12.5"},
                {-3.25, "-3.25"},
                {0.1, "0.1"},
                {123456, "123456"},
                {1e6, "1e+06"},
                {1234567, "1.234567e+06"},
                {0.0001, "0.0001"},
                {0.00001, "1e-05"}};
  for (const auto& c : floats) EXPECT_EQ(FloatText(c.v), c.want) << c.v;
  EXPECT_EQ(ValueText(uint64_t{18446744073709551615ull}), "18446744073709551615");
  EXPECT_EQ(ValueText(Instant()), "0001-01-01 00:00:00 +0000 UTC");
  EXPECT_EQ(ValueText(Instant::FromUnixMillis(1709287200123)), "2024-03-01 10:00:00.123 +0000 UTC");
}

}  // namespace
}  // namespace lib_util_test
