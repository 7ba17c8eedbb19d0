// Text to number conversions with the error texts the stores answer.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "lib_util/error.h"

namespace lib_util {

// A signed decimal integer with an optional sign and nothing else.
// Errors: `parsing "x": invalid syntax`, `parsing "x": value out of range`.
std::pair<int64_t, Error> ParseInt(const std::string& text);

}  // namespace lib_util
