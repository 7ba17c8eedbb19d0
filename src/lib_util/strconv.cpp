/*
 * Turns decimal text into a 64-bit integer in one pass, telling malformed text from numbers that
 * don't fit.
 */
#include "lib_util/strconv.h"

#include <limits>

namespace lib_util {

lib_util::Result<int64_t> ParseInt(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return {0, Error("parsing \"" + text + "\": invalid syntax")};
  // Accumulate as a negative number so the minimum value fits.
  int64_t v = 0;
  bool overflow = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return {0, Error("parsing \"" + text + "\": invalid syntax")};
    int d = c - '0';
    // Tests before multiplying, since signed overflow is undefined. With v at -922337203685477580,
    // digit 8 still fits and gives the minimum, while 9 sets the flag. The loop then goes on, so a
    // later bad character still answers invalid syntax.
    if (v < (std::numeric_limits<int64_t>::min() + d) / 10) overflow = true;
    if (!overflow) v = v * 10 - d;
  }
  if (overflow || (!negative && v == std::numeric_limits<int64_t>::min())) {
    return {0, Error("parsing \"" + text + "\": value out of range")};
  }
  return {negative ? v : -v, {}};
}

}  // namespace lib_util
