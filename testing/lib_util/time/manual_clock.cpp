/*
 * Holds the time in now_ and routes the library's Now and Sleep to this object. Sleeping threads
 * file their deadline in deadlines_ and wait on cv_; Advance moves the time and wakes them, and
 * Settle reads the deadlines to learn when they are asleep again. The hooks capture this, so no
 * thread may still be in Sleep when the clock is destroyed.
 */
#include "lib_util/time/manual_clock.h"

namespace lib_util::clock {

ManualClock::ManualClock(Instant start) : now_(start), driver_(std::this_thread::get_id()) {
  SetNowForTest([this] { return Now(); });
  SetSleepForTest([this](std::chrono::microseconds d) { Sleep(d); });
}

ManualClock::~ManualClock() {
  SetNowForTest(nullptr);
  SetSleepForTest(nullptr);
}

Instant ManualClock::Now() const {
  std::lock_guard<std::mutex> lock(mu_);
  return now_;
}

void ManualClock::Advance(std::chrono::microseconds d) {
  std::lock_guard<std::mutex> lock(mu_);
  now_ = now_ + d;
  cv_.notify_all();
}

void ManualClock::Sleep(std::chrono::microseconds d) {
  std::unique_lock<std::mutex> lock(mu_);
  if (std::this_thread::get_id() == driver_) {
    if (!driverHeld_) now_ = now_ + d;
    return;
  }
  const Instant deadline = now_ + d;
  auto it = deadlines_.insert(deadline);
  // Wakes Settle, which may be waiting for this sleep to be filed.
  cv_.notify_all();
  cv_.wait(lock, [&] { return stopped_ || now_ >= deadline; });
  deadlines_.erase(it);
  cv_.notify_all();
}

void ManualClock::Settle(const std::function<int()>& sleepers) {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    // Runs with mu_ held, so the function must not call this clock.
    const int running = sleepers();
    if (running == 0) return;
    // A deadline already reached belongs to a thread that has yet to wake. After a sleep of 5
    // minutes and an advance of 10, the entry at 5 stays until its thread erases it, and Settle
    // keeps waiting.
    if (static_cast<int>(deadlines_.size()) >= running && *deadlines_.begin() > now_) return;
    // A thread between two sleeps, or ending: it tells us only when it sleeps
    // again, so look again shortly as well.
    cv_.wait_for(lock, std::chrono::milliseconds(2));
  }
}

void ManualClock::HoldDriverSleeps(bool hold) {
  std::lock_guard<std::mutex> lock(mu_);
  driverHeld_ = hold;
}

void ManualClock::Stop() {
  std::lock_guard<std::mutex> lock(mu_);
  stopped_ = true;
  cv_.notify_all();
}

}  // namespace lib_util::clock
