// CaptureSink: while one exists, it receives every log record of every thread,
// down to trace level, whatever the logger's level. For tests that assert on
// log lines. Thread-safe.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "lib_util/log/logger.h"
#include "lib_util/log/sink.h"

namespace lib_util::log {

struct LogRecord {
  Level level;
  std::string message;
};

class CaptureSink : public Sink {
 public:
  CaptureSink();
  ~CaptureSink();
  CaptureSink(const CaptureSink&) = delete;
  CaptureSink& operator=(const CaptureSink&) = delete;

  std::vector<LogRecord> Records() const;
  // Messages of the records at exactly this level.
  std::vector<std::string> Messages(Level level) const;
  // Messages of every record at this level or more severe.
  std::vector<std::string> MessagesUpTo(Level level) const;
  // Number of records at exactly this level whose message equals `message`.
  int Count(Level level, std::string_view message) const;
  bool Has(Level level, std::string_view message) const { return Count(level, message) > 0; }
  // True when any record's message contains `needle`.
  bool AnyContains(std::string_view needle) const;
  void Clear();

  void Add(Level level, std::string_view message) override;  // called by the logger

 private:
  mutable std::mutex mu_;
  std::vector<LogRecord> records_;
};

}  // namespace lib_util::log
