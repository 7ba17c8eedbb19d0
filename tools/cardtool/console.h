// The console of cardtool: unbuffered writes to standard output and standard
// error (so the lines of both streams appear in program order, on a pipe as
// on a terminal), and the operator's line reader.
// Single-threaded use only: the line reader keeps the stdin read state.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "error.h"

namespace cardtool {

// Writes `text` to standard output / standard error at once, whole.
void Out(std::string_view text);
void Err(std::string_view text);

// Reads one line of standard input, of any length, and returns it with leading
// and trailing white space removed (ASCII and Unicode white space). The error
// is set when the read met the end of input or failed; the text read before
// it is still returned (trimmed). A line ended by a line feed is a success.
Result<std::string> readMenuInput();

// Removes leading and trailing white space: tab, LF, VT, FF, CR, space,
// U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F and
// U+3000 (UTF-8). Bytes that are not valid UTF-8 are kept.
std::string TrimSpace(std::string_view text);

}  // namespace cardtool
