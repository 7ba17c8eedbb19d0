// The clock and the sleep the library uses. Both can be replaced by tests, so
// no test waits on real time and every "now" is under the test's control.
// Thread-safe: replacement and use may happen on any thread.
#pragma once

#include <chrono>
#include <functional>

#include "lib_util/time/instant.h"

namespace lib_util::clock {

// The current time (the system clock unless replaced).
Instant Now();
// Waits for `d` (a real sleep unless replaced).
void Sleep(std::chrono::microseconds d);

// Replacements; an empty function restores the real one.
void SetNowForTest(std::function<Instant()> now);
void SetSleepForTest(std::function<void(std::chrono::microseconds)> sleep);

}  // namespace lib_util::clock
