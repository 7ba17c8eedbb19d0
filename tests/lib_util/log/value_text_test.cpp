/*
 * Checks the text forms of single values: floating-point numbers, the largest unsigned integer and
 * instants. A fixed table pins the exact spelling, and a run over generated bit patterns then
 * checks that no digits needed to restore a number are lost.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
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
  // The table marks where the form changes: 123456 and 0.0001 are plain, 1e6 and 0.00001 take an
  // exponent, which has at least two digits.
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
                {0.00001, "1e-05"},
                {16.23, "16.23"},
                {57.93769865113832, "57.93769865113832"},
                {-5.6e-10, "-5.6e-10"},
                {1.5e-300, "1.5e-300"},
                {2.5e+300, "2.5e+300"}};
  for (const auto& c : floats) EXPECT_EQ(FloatText(c.v), c.want) << c.v;
  EXPECT_EQ(ValueText(uint64_t{18446744073709551615ull}), "18446744073709551615");
  EXPECT_EQ(ValueText(Instant()), "0001-01-01 00:00:00 +0000 UTC");
  // The fraction shows only when there is one: .123 here, nothing for the zero instant above.
  EXPECT_EQ(ValueText(Instant::FromUnixMillis(1709287200123)), "2024-03-01 10:00:00.123 +0000 UTC");
}

// Every text reads back as the same double, whatever came before it: the
// digits and the exponent are taken from the shortest form only.
TEST(ValueText, FloatTextReadsBackAsTheSameValue) {
  // A fixed start makes each run test the same numbers. It must not be zero, because the shifts
  // and xors below would then yield zero forever.
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 20000; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    double v;
    // Copying the bits reaches very large, very small and negative values alike.
    std::memcpy(&v, &x, sizeof v);
    // NaN is unequal even to itself, so the comparison below could not hold for it.
    if (!std::isfinite(v)) continue;
    const std::string text = FloatText(v);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
  }
}

}  // namespace
}  // namespace lib_util_test
