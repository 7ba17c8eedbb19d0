/*
 * Runs ParseInt over one table of texts, where each row holds either the value expected or the
 * exact error message.
 */
#include "lib_util/strconv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "lib_util/strconv.h"
#include "lib_util/time/clock.h"
#include "support/error_matchers.h"

using test_support::IsOk;

namespace lib_util_test {
namespace {

using lib_util::ParseInt;

TEST(ParseInt, DecimalWithOptionalSignOnly) {
  struct Case {
    const char* text;
    int64_t value;
    // Null when the text must parse; otherwise the value is not compared. The last row is one
    // above the largest int64_t, so its digits are valid and it fails on range, not syntax.
    const char* error;
  } cases[] = {
      {"103", 103, nullptr},
      {"-5", -5, nullptr},
      {"+7", 7, nullptr},
      {"abc", 0, "parsing \"abc\": invalid syntax"},
      {"", 0, "parsing \"\": invalid syntax"},
      {"12x", 0, "parsing \"12x\": invalid syntax"},
      {" 1", 0, "parsing \" 1\": invalid syntax"},
      {"+-1", 0, "parsing \"+-1\": invalid syntax"},
      {"9223372036854775808", 0, "parsing \"9223372036854775808\": value out of range"},
  };
  for (const auto& c : cases) {
    auto [v, err] = ParseInt(c.text);
    if (c.error) {
      EXPECT_EQ(err.message(), c.error) << c.text;
    } else {
      EXPECT_THAT(err, IsOk()) << c.text;
      EXPECT_EQ(v, c.value);
    }
  }
}

}  // namespace
}  // namespace lib_util_test
