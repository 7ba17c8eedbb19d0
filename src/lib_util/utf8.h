// UTF-8 well-formedness, as the Unicode standard defines it (no overlong
// forms, no surrogates, nothing above U+10FFFF). Stateless; safe from any
// thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace lib_util {

// The length (2 to 4) of the well-formed UTF-8 sequence at the start of `s`,
// whose first byte is 0x80 or above; or 0 when it is ill-formed, with `*bad`
// (when given) set to the length of its maximal ill-formed subpart (at least
// 1): the bytes that one U+FFFD replaces.
std::size_t Utf8Sequence(std::string_view s, std::size_t* bad = nullptr);

}  // namespace lib_util
