// The screen's standby: the start of its current active period (TimeStart),
// which the initial page sets, and the standby task that starts the
// screensaver an hour after it.
//
// Thread-safety: TimeStart is safe from any thread (the standby task shares it
// with the pages); so are the task functions.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <utility>

#include "lib_util/error.h"
#include "lib_util/time/clock.h"
#include "lib_util/time/instant.h"

namespace second_screen {

// TimeStart: the start of the screen's current active period; the zero
// instant means no standby task is running. Every read and write is atomic
// with respect to the others.
//
// The value is a wall-clock time (it is logged as such), but the time passed
// since it is measured on the monotonic clock: storing a time also notes the
// monotonic clock as far before now as that time is before the wall clock's
// now. Setting the wall clock afterwards (NTP, an operator) changes nothing.
class TimeStartValue {
 public:
  lib_util::Instant Load() const;
  void Store(lib_util::Instant t);
  // When the value is zero, sets it to `t` and answers true; otherwise leaves
  // it and answers false. One step: two callers never both see zero.
  bool SetIfZero(lib_util::Instant t);
  // The value, and the time passed since it on the monotonic clock (the
  // largest duration when the value is zero), read in one step.
  std::pair<lib_util::Instant, std::chrono::microseconds> LoadWithElapsed() const;

 private:
  void set(lib_util::Instant t);  // mu_ held

  mutable std::mutex mu_;
  lib_util::Instant value_;
  lib_util::clock::MonoTime mono_;  // the monotonic clock at value_
};

extern TimeStartValue TimeStart;

// The standby task. Logs "TimeStart=" and TimeStart; while not more than
// 3600 s have passed since TimeStart (read afresh each pass, measured on the
// monotonic clock), logs "currentTime=" and the wall-clock time and sleeps
// 600 s (lib_util::clock::SleepUnlessStopped). Then writes "done" to standard
// error, starts the screensaver (StandByScreen; its error ignored) and sets
// TimeStart back to zero. A stop request (RequestStandByStop) made since it
// started ends it at once, without screensaver (TimeStart is then zeroed too).
void StandByAfterOneHour();

// Runs StandByAfterOneHour on a thread of its own and returns at once. When
// the system refuses a thread: the error, and no task runs or is counted
// (WaitStandByTask does not wait for it). TimeStart is left to the caller.
[[nodiscard]] lib_util::Error StartStandByTask();
// Ends the standby tasks running now at once, out of their sleep, without
// starting the screensaver (for an orderly shutdown). Tasks started
// afterwards are not affected.
void RequestStandByStop();
// Waits until no standby task runs.
void WaitStandByTask();
// The number of standby tasks running now.
int StandByTasksRunning();

// Test seam: `start` replaces the start of the standby task's thread
// (std::thread, detached) until it is reset with null. It runs `body` on a
// thread of its own, or throws as std::thread does when the system refuses
// one (std::system_error).
using ThreadStart = std::function<void(std::function<void()> body)>;
void SetThreadStartForTest(ThreadStart start);

}  // namespace second_screen
