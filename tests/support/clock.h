// The test clock: while a ScopedClock exists, lib_util::clock answers its
// instants instead of the system's, and (when asked for) its sleeps return at
// once, recorded, moving both clocks on. The destructor puts the real clock
// back. One at a time; its members are safe for concurrent access from
// multiple threads (the code under test may read the clock on its own threads).
//
//   test_support::ScopedClock clock(test_support::kTestTime);   // wall clock frozen
//   test_support::ScopedClock clock(kStart, lib_util::clock::MonoTime(1000h));
//   ... code that sleeps an hour ...
//   EXPECT_EQ(clock.Now(), kStart + 1h);
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib_util/time/clock.h"
#include "lib_util/time/instant.h"

namespace test_support {

// 2024-03-01T10:00:00.123Z: the instant the tests use wherever any instant
// with milliseconds will do.
inline const lib_util::Instant kTestTime = lib_util::Instant::FromUnixMillis(1709287200123);

// The instant an RFC 3339 text spells (a test's own text, known valid).
inline lib_util::Instant At(const char* rfc3339) {
  return *lib_util::Instant::ParseRFC3339(rfc3339);
}

class ScopedClock {
 public:
  // The wall clock stands at `now`; the monotonic clock and sleeps stay real.
  explicit ScopedClock(lib_util::Instant now);
  // The wall clock at `now` and the monotonic clock at `mono`; every sleep
  // (plain or stoppable) returns at once and moves both on by its length.
  ScopedClock(lib_util::Instant now, lib_util::clock::MonoTime mono);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

  lib_util::Instant Now() const;
  // The sleeps asked for so far, in order (only with a test monotonic clock).
  std::vector<std::chrono::microseconds> Sleeps() const;
  // A sleep of `d`: recorded, and both clocks moved on by it.
  void Slept(std::chrono::microseconds d);
  // The wall clock set forward (or back) by `d`; the monotonic clock stays.
  void MoveWallClock(std::chrono::microseconds d);
  // The monotonic clock moved on by `d`; the wall clock stays.
  void MoveMonotonicClock(std::chrono::microseconds d);

 private:
  mutable std::mutex mu_;
  lib_util::Instant now_;
  std::optional<lib_util::clock::MonoTime> mono_;
  std::vector<std::chrono::microseconds> sleeps_;
};

// The process's local zone for one scope (TZ set and read again).
class ScopedTz {
 public:
  explicit ScopedTz(const char* zone);
  ~ScopedTz();
  ScopedTz(const ScopedTz&) = delete;
  ScopedTz& operator=(const ScopedTz&) = delete;

 private:
  std::optional<std::string> old_;
};

}  // namespace test_support
