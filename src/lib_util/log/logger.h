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

enum class Level : int {
  Panic = 0,
  Fatal = 1,
  Error = 2,
  Warn = 3,
  Info = 4,
  Debug = 5,
  Trace = 6
};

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

// One pair per level: Name(parts...) joins the parts as Print does,
// Namef(fmt, args...) formats as Format does; nothing is built when the level
// is not wanted.

template <class... A>
void Error(const A&... parts) {
  if (Wanted(Level::Error)) Write(Level::Error, Print(parts...));
}
template <class... A>
void Errorf(std::string_view fmt, const A&... args) {
  if (Wanted(Level::Error)) Write(Level::Error, Format(fmt, args...));
}

template <class... A>
void Warn(const A&... parts) {
  if (Wanted(Level::Warn)) Write(Level::Warn, Print(parts...));
}
template <class... A>
void Warnf(std::string_view fmt, const A&... args) {
  if (Wanted(Level::Warn)) Write(Level::Warn, Format(fmt, args...));
}

template <class... A>
void Info(const A&... parts) {
  if (Wanted(Level::Info)) Write(Level::Info, Print(parts...));
}
template <class... A>
void Infof(std::string_view fmt, const A&... args) {
  if (Wanted(Level::Info)) Write(Level::Info, Format(fmt, args...));
}

template <class... A>
void Debug(const A&... parts) {
  if (Wanted(Level::Debug)) Write(Level::Debug, Print(parts...));
}
template <class... A>
void Debugf(std::string_view fmt, const A&... args) {
  if (Wanted(Level::Debug)) Write(Level::Debug, Format(fmt, args...));
}

template <class... A>
void Trace(const A&... parts) {
  if (Wanted(Level::Trace)) Write(Level::Trace, Print(parts...));
}
template <class... A>
void Tracef(std::string_view fmt, const A&... args) {
  if (Wanted(Level::Trace)) Write(Level::Trace, Format(fmt, args...));
}

template <class... A>
[[noreturn]] void Fatal(const A&... parts) {
  FatalExit(Print(parts...));
}
template <class... A>
[[noreturn]] void Fatalf(std::string_view fmt, const A&... args) {
  FatalExit(Format(fmt, args...));
}

}  // namespace lib_util::log
