/*
 * Converts bytes to hexadecimal text and a single hexadecimal digit back to its value.
 */
#include "lib_util/hex.h"

namespace lib_util {

std::string HexText(const std::vector<std::uint8_t>& bytes, std::string_view separator) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out += separator;
    // The high half comes first: 0x1a picks index 1, then index 10, giving "1a".
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 0xf];
  }
  return out;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace lib_util
