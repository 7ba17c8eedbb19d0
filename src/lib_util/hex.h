// Hexadecimal text of bytes and the value of a hexadecimal digit, for the
// network code (hardware addresses, network masks).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lib_util {

// Two lower-case hexadecimal digits per byte, `separator` between two bytes:
// HexText({0x00, 0x1a}) is "001a", HexText({0x00, 0x1a}, ":") is "00:1a";
// no bytes give "".
std::string HexText(const std::vector<std::uint8_t>& bytes, std::string_view separator = "");

// The value of a hexadecimal digit ('0'-'9', 'a'-'f', 'A'-'F'); -1 for any
// other character.
int HexDigitValue(char c);

}  // namespace lib_util
