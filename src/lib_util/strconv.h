// Text to number conversions with the error texts the stores answer.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "lib_util/error.h"

namespace lib_util {

// A signed decimal integer with an optional sign and nothing else.
// Errors: `parsing "x": invalid syntax`, `parsing "x": value out of range`.
lib_util::Result<int64_t> ParseInt(const std::string& text);

}  // namespace lib_util
