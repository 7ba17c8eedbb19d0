/*
 * Redirects the process-wide clock hooks to a scoped object, and swaps the TZ variable for a
 * scope. The installed lambdas hold a pointer to the ScopedClock, so it must outlive any thread
 * that still reads the clock through them. One mutex guards the instants and the sleep list, and
 * mono_ being set also tells the destructor which hooks to remove.
 */
#include "support/clock.h"

#include <cstdlib>
#include <ctime>
#include <stop_token>

namespace test_support {

namespace clock = lib_util::clock;

ScopedClock::ScopedClock(lib_util::Instant now) : now_(now) {
  clock::SetNowForTest([this] { return Now(); });
}

ScopedClock::ScopedClock(lib_util::Instant now, clock::MonoTime mono) : now_(now), mono_(mono) {
  clock::SetNowForTest([this] { return Now(); });
  clock::SetMonotonicForTest([this] {
    std::lock_guard<std::mutex> lock(mu_);
    return *mono_;
  });
  clock::SetSleepForTest([this](std::chrono::microseconds d) { Slept(d); });
  // The stop token is ignored: a sleep whose stop was already requested is still recorded and
  // moves both clocks by its full length.
  clock::SetStoppableSleepForTest(
      [this](std::chrono::microseconds d, std::stop_token) { Slept(d); });
}

ScopedClock::~ScopedClock() {
  clock::SetNowForTest(nullptr);
  if (mono_) {
    clock::SetMonotonicForTest(nullptr);
    clock::SetSleepForTest(nullptr);
    clock::SetStoppableSleepForTest(nullptr);
  }
}

lib_util::Instant ScopedClock::Now() const {
  std::lock_guard<std::mutex> lock(mu_);
  return now_;
}

std::vector<std::chrono::microseconds> ScopedClock::Sleeps() const {
  std::lock_guard<std::mutex> lock(mu_);
  return sleeps_;
}

void ScopedClock::Slept(std::chrono::microseconds d) {
  std::lock_guard<std::mutex> lock(mu_);
  sleeps_.push_back(d);
  now_ = now_ + d;
  if (mono_) *mono_ += d;
}

void ScopedClock::MoveWallClock(std::chrono::microseconds d) {
  std::lock_guard<std::mutex> lock(mu_);
  now_ = now_ + d;
}

void ScopedClock::MoveMonotonicClock(std::chrono::microseconds d) {
  std::lock_guard<std::mutex> lock(mu_);
  if (mono_) *mono_ += d;
}

ScopedTz::ScopedTz(const char* zone) {
  // old_ stays empty when TZ was unset, so the destructor can remove the variable instead of
  // leaving it set to an empty string.
  if (const char* old = std::getenv("TZ")) old_ = old;
  setenv("TZ", zone, 1);
  tzset();
}

ScopedTz::~ScopedTz() {
  if (old_) {
    setenv("TZ", old_->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace test_support
