// ManualClock: a wall clock that stands still until Advance moves it. While
// one exists it is the library's clock (Now, Sleep); its destructor puts the
// real clock back. One at a time.
//
// A sleep on the thread that made the clock (the driver's) moves the clock on
// at once, unless HoldDriverSleeps holds it still. A sleep on any other thread
// lasts until the clock has been advanced past its end, or until Stop.
//
//   lib_util::clock::ManualClock clock(start);
//   ... start a task that sleeps 5 minutes between rounds ...
//   clock.Advance(std::chrono::minutes(10));
//   clock.Settle([] { return TasksRunning(); });   // the task's round is done
//
// Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "lib_util/time/clock.h"
#include "lib_util/time/instant.h"

namespace lib_util::clock {

class ManualClock {
 public:
  explicit ManualClock(Instant start);
  ~ManualClock();
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  Instant Now() const;
  void Advance(std::chrono::microseconds d);
  // Waits until each of the threads that sleep on this clock (as many as
  // `sleepers` answers, asked again while waiting) is asleep until a later
  // time, or none runs, so that what a move of the clock caused is done.
  void Settle(const std::function<int()>& sleepers);
  // Ends every sleep now and any later one at once.
  void Stop();
  // While held, a sleep on the driver's thread ends at once without moving
  // the clock.
  void HoldDriverSleeps(bool hold);

 private:
  void Sleep(std::chrono::microseconds d);

  mutable std::mutex mu_;
  std::condition_variable cv_;
  Instant now_;
  std::multiset<Instant> deadlines_;  // of the sleeps under way
  bool stopped_ = false;
  bool driverHeld_ = false;
  std::thread::id driver_;
};

}  // namespace lib_util::clock
