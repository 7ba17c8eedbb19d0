// UTF-8 well-formedness at the edges of each lead byte's range, and the
// maximal ill-formed subpart that one U+FFFD replaces.
#include "lib_util/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace lib_util_test {
namespace {

using lib_util::Utf8Sequence;

TEST(Utf8Sequence, LengthOrTheIllFormedSubpart) {
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t length;  // 0: ill-formed
    std::size_t bad;     // the subpart, when ill-formed
  };
  const Case cases[] = {
      {"two bytes", "\xC3\xA9x", 2, 0},
      {"three bytes", "\xE2\x82\xAC", 3, 0},
      {"four bytes, U+10FFFF", "\xF4\x8F\xBF\xBF", 4, 0},
      {"lone continuation byte", "\x80", 0, 1},
      {"overlong lead C0", "\xC0\xAF", 0, 1},
      {"lead above F4", "\xF5\x80\x80\x80", 0, 1},
      {"overlong three bytes", "\xE0\x80\x80", 0, 1},
      {"surrogate", "\xED\xA0\x80", 0, 1},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0, 1},
      {"truncated at the end", "\xE2\x82", 0, 2},
      {"cut by an ASCII byte", "\xF0\x9F\x98x", 0, 3},
  };
  for (const auto& c : cases) {
    std::size_t bad = 0;
    EXPECT_EQ(Utf8Sequence(c.bytes, &bad), c.length) << c.what;
    if (c.length == 0) {
      EXPECT_EQ(bad, c.bad) << c.what;
    }
    EXPECT_EQ(Utf8Sequence(c.bytes), c.length) << c.what << " (no subpart asked)";
  }
}

}  // namespace
}  // namespace lib_util_test
