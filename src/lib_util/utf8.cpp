/*
 * Checks one multi-byte sequence: the first byte fixes how many bytes follow and the range of the
 * second, then the following bytes are tested in turn. `s` must not be empty, as its first byte is
 * read unchecked.
 */
#include "lib_util/utf8.h"

namespace lib_util {

std::size_t Utf8Sequence(std::string_view s, std::size_t* bad) {
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(0);
  std::size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c == 0xE0) {
    need = 2, lo = 0xA0;  // no overlong forms
  } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
    need = 2;
  } else if (c == 0xED) {
    need = 2, hi = 0x9F;  // no surrogates
  } else if (c == 0xF0) {
    need = 3, lo = 0x90;
  } else if (c >= 0xF1 && c <= 0xF3) {
    need = 3;
  } else if (c == 0xF4) {
    need = 3, hi = 0x8F;  // nothing above U+10FFFF
  } else {
    if (bad) *bad = 1;
    return 0;
  }
  // k counts the bytes accepted so far. For E2 82 41 it stops at 2, so `*bad` is 2 and the 41 is
  // left to be read afresh.
  std::size_t k = 1;
  for (; k <= need && k < s.size(); ++k) {
    if (b(k) < lo || b(k) > hi) break;
    // Only the second byte can have a narrowed range.
    lo = 0x80, hi = 0xBF;
  }
  if (k == need + 1) return k;
  if (bad) *bad = k;
  return 0;
}

}  // namespace lib_util
