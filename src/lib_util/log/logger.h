// The process-wide levelled logger. One line per record on standard error:
// time (UTC, milliseconds), level, message. Levels panic 0 ... trace 6; the
// default is info: a record is written when its level <= the logger's level.
//
// Safe to call from any thread: each record is one write, whole, in order.
// Sinks (sink.h; the tests' CaptureSink is one) see every record of every
// thread down to trace level, whatever the logger's level.
//
//   log::Info("Found", n, "alarms");             // print rule
//   log::Debugf("Save Pending Message :%v", m);  // format rule
#pragma once

#include <string>
#include <string_view>

#include "lib_util/log/format.h"

namespace lib_util::log {

enum class Level : int { Panic = 0, Fatal = 1, Error = 2, Warn = 3, Info = 4, Debug = 5, Trace = 6 };

void SetLevel(Level level);
Level GetLevel();
// True when a record of this level goes anywhere (standard error or a capture sink).
bool Wanted(Level level);
// Writes one record (if wanted).
void Write(Level level, std::string_view message);
// Name of a level as written in log lines ("INFO", ...).
std::string_view LevelName(Level level);

// Logs the message at fatal level and ends the process with exit status 1.
[[noreturn]] void FatalExit(std::string_view message);

#define CTL_LOG_LEVEL_FUNCS(Name, Lvl)                                      \
  template <class... A>                                                     \
  void Name(const A&... parts) {                                            \
    if (Wanted(Level::Lvl)) Write(Level::Lvl, Print(parts...));             \
  }                                                                         \
  template <class... A>                                                     \
  void Name##f(std::string_view fmt, const A&... args) {                    \
    if (Wanted(Level::Lvl)) Write(Level::Lvl, Format(fmt, args...));        \
  }
CTL_LOG_LEVEL_FUNCS(Error, Error)
CTL_LOG_LEVEL_FUNCS(Warn, Warn)
CTL_LOG_LEVEL_FUNCS(Info, Info)
CTL_LOG_LEVEL_FUNCS(Debug, Debug)
CTL_LOG_LEVEL_FUNCS(Trace, Trace)
#undef CTL_LOG_LEVEL_FUNCS

template <class... A>
[[noreturn]] void Fatal(const A&... parts) {
  FatalExit(Print(parts...));
}
template <class... A>
[[noreturn]] void Fatalf(std::string_view fmt, const A&... args) {
  FatalExit(Format(fmt, args...));
}

}  // namespace lib_util::log
