/*
 * Sends each record to the registered sinks and, when its level number is within the threshold, as
 * one timestamped line to standard error. Sinks get records of every level. One mutex guards the
 * sink list and both outputs, while the atomic level and sink count let Wanted decide without
 * taking it.
 */
#include "lib_util/log/logger.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "lib_util/log/sink.h"

namespace lib_util::log {
namespace {

std::atomic<int> g_level{static_cast<int>(Level::Info)};
std::atomic<int> g_sinks{0};

std::mutex& Mutex() {
  static std::mutex mu;
  return mu;
}
std::vector<Sink*>& Sinks() {
  static std::vector<Sink*> sinks;
  return sinks;
}

std::string Timestamp() {
  namespace chr = std::chrono;
  // system_clock counts in UTC, hence the "Z". Cutting to milliseconds first leaves exactly three
  // decimals once the day is subtracted.
  auto now = chr::floor<chr::milliseconds>(chr::system_clock::now());
  auto days = chr::floor<chr::days>(now);
  chr::year_month_day ymd{days};
  chr::hh_mm_ss<chr::milliseconds> hms{now - days};
  char buf[40];
  std::snprintf(buf,
                sizeof buf,
                "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
                int(ymd.year()),
                unsigned(ymd.month()),
                unsigned(ymd.day()),
                int(hms.hours().count()),
                int(hms.minutes().count()),
                int(hms.seconds().count()),
                int(hms.subseconds().count()));
  return buf;
}

}  // namespace

void SetLevel(Level level) { g_level.store(static_cast<int>(level)); }
Level GetLevel() { return static_cast<Level>(g_level.load()); }

bool Wanted(Level level) {
  return static_cast<int>(level) <= g_level.load(std::memory_order_relaxed) ||
         g_sinks.load(std::memory_order_relaxed) > 0;
}

std::string_view LevelName(Level level) {
  switch (level) {
    case Level::Panic:
      return "PANIC";
    case Level::Fatal:
      return "FATAL";
    case Level::Error:
      return "ERROR";
    case Level::Warn:
      return "WARN";
    case Level::Info:
      return "INFO";
    case Level::Debug:
      return "DEBUG";
    case Level::Trace:
      return "TRACE";
  }
  return "?";
}

void Write(Level level, std::string_view message) {
  // Read once, so that building the line and writing it agree even if SetLevel runs in between.
  bool to_stderr = static_cast<int>(level) <= g_level.load(std::memory_order_relaxed);
  std::string line;
  if (to_stderr) {
    line.reserve(message.size() + 40);
    line += Timestamp();
    line += ' ';
    line += LevelName(level);
    line += ' ';
    line += message;
    line += '\n';
  }
  std::lock_guard<std::mutex> lock(Mutex());
  // Add runs with the mutex held, so a sink must not log or change the registration from within
  // it: std::mutex is not recursive.
  for (Sink* s : Sinks()) s->Add(level, message);
  if (to_stderr) {
    // One write per record, so lines of several threads (and processes) never mix.
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
      ssize_t n = ::write(STDERR_FILENO, p, left);
      if (n <= 0) break;
      p += n;
      left -= size_t(n);
    }
  }
}

void FatalExit(std::string_view message) {
  Write(Level::Fatal, message);
  std::exit(1);
}

void AddSink(Sink* sink) {
  std::lock_guard<std::mutex> lock(Mutex());
  // The list holds bare pointers, so a sink must stay alive until it is removed; one added twice
  // gets each record twice.
  Sinks().push_back(sink);
  g_sinks.fetch_add(1);
}

void RemoveSink(Sink* sink) {
  std::lock_guard<std::mutex> lock(Mutex());
  auto& s = Sinks();
  auto it = std::find(s.begin(), s.end(), sink);
  // An unknown sink must not lower the count, or Wanted could turn records away while another sink
  // is still registered.
  if (it == s.end()) return;
  s.erase(it);
  g_sinks.fetch_sub(1);
}

}  // namespace lib_util::log
