/*
 * Counts log records in tests, either captured in memory or parsed from a program's standard
 * error. Both ProcessResult counters go through LogLines, so a line it skips counts for neither.
 */
#include "support/log_lines.h"

#include <sstream>

namespace test_support {

int CountPrefix(const lib_util::log::CaptureSink& sink,
                lib_util::log::Level level,
                const std::string& prefix) {
  int n = 0;
  // Searching backwards from position 0 can match there alone, which makes this a prefix test.
  for (const auto& m : sink.Messages(level)) n += m.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

std::vector<LogLine> LogLines(const std::string& err) {
  std::vector<LogLine> out;
  std::istringstream in(err);
  std::string line;
  while (std::getline(in, line)) {
    auto a = line.find(' ');
    // "12:00 INFO a b" gives level "INFO" and message "a b"; the guard keeps npos + 1 from
    // wrapping to 0.
    auto b = a == std::string::npos ? a : line.find(' ', a + 1);
    if (b == std::string::npos) continue;
    out.push_back({line.substr(a + 1, b - a - 1), line.substr(b + 1)});
  }
  return out;
}

int CountLines(const ProcessResult& r, const std::string& level, const std::string& message) {
  int n = 0;
  for (const auto& l : LogLines(r.err))
    if (l.level == level && l.message == message) ++n;
  return n;
}

int CountPrefix(const ProcessResult& r, const std::string& level, const std::string& prefix) {
  int n = 0;
  for (const auto& l : LogLines(r.err))
    if (l.level == level && l.message.rfind(prefix, 0) == 0) ++n;
  return n;
}

}  // namespace test_support
