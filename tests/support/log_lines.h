// Reading log lines in tests: the records a CaptureSink caught, and the lines
// a program wrote to its standard error ("<time> <LEVEL> <message>").
#pragma once

#include <string>
#include <vector>

#include "lib_util/log/capture_sink.h"
#include "support/process.h"

namespace test_support {

// Number of captured records at `level` whose message starts with `prefix`.
int CountPrefix(const lib_util::log::CaptureSink& sink,
                lib_util::log::Level level,
                const std::string& prefix);

// One line of a program's standard error.
struct LogLine {
  std::string level, message;
};

// The lines of `err`, without their time; a line with fewer than three parts
// is skipped.
std::vector<LogLine> LogLines(const std::string& err);

// Number of standard-error lines of `r` at `level` (e.g. "INFO") whose message
// equals `message`, or starts with `prefix`.
int CountLines(const ProcessResult& r, const std::string& level, const std::string& message);
int CountPrefix(const ProcessResult& r, const std::string& level, const std::string& prefix);

}  // namespace test_support
