// The clocks and the sleeps the library uses. All can be replaced by tests, so
// no test waits on real time and every "now" is under the test's control.
//
// Two clocks: the wall clock (Now: the date and time, which an operator or NTP
// may set at any moment) and the monotonic clock (MonotonicNow: never set,
// never jumps), on which delays are measured.
//
// Thread-safe: replacement and use may happen on any thread.
#pragma once

#include <chrono>
#include <functional>
#include <stop_token>

#include "lib_util/time/instant.h"

namespace lib_util::clock {

// A point of the monotonic clock (its origin is arbitrary).
using MonoTime = std::chrono::time_point<std::chrono::steady_clock, std::chrono::microseconds>;

// The current time (the system clock unless replaced).
Instant Now();
// The monotonic clock now (the steady clock unless replaced). When a test
// replaced only the wall clock, this follows the replaced wall clock, so that
// a test clock moves both; a test replaces both to move them apart.
MonoTime MonotonicNow();

// Waits for `d` (a real sleep unless replaced).
void Sleep(std::chrono::microseconds d);
// Waits for `d` on the monotonic clock, or less: a stop requested on `stop`
// (before or during the wait) ends it at once. Answers true when the whole
// time passed, false when the stop ended it. Replaced by
// SetStoppableSleepForTest; failing that by SetSleepForTest (which cannot be
// ended early).
bool SleepUnlessStopped(std::chrono::microseconds d, std::stop_token stop);

// Replacements; an empty function restores the real one.
void SetNowForTest(std::function<Instant()> now);
void SetMonotonicForTest(std::function<MonoTime()> now);
void SetSleepForTest(std::function<void(std::chrono::microseconds)> sleep);
// The replacement should return as soon as `stop` is requested.
void SetStoppableSleepForTest(
    std::function<void(std::chrono::microseconds, std::stop_token)> sleep);

}  // namespace lib_util::clock
