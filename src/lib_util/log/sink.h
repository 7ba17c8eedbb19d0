// Sink: a receiver of every log record of every thread, down to trace level,
// whatever the logger's level (the tests' CaptureSink is one). While a sink is
// added, Wanted answers true for every level.
//
// Add is called with the logger's lock held, once per record, in record
// order, so a sink must not log. AddSink and RemoveSink are thread-safe.
#pragma once

#include <string_view>

#include "lib_util/log/logger.h"

namespace lib_util::log {

class Sink {
 public:
  virtual ~Sink() = default;
  virtual void Add(Level level, std::string_view message) = 0;
};

// Adds `sink` to the receivers; the caller keeps it alive until RemoveSink.
void AddSink(Sink* sink);
// Removes `sink` (nothing when it is not there).
void RemoveSink(Sink* sink);

}  // namespace lib_util::log
