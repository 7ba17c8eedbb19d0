/*
 * Supplies the time and the waits, each through a replaceable function held in a shared slot. Each
 * call takes a copy of its slot under one mutex, then runs the replacement or, when the slot is
 * empty, the standard library's clock or wait. The setters swap the slots under the same mutex.
 */
#include "lib_util/time/clock.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace lib_util::clock {
namespace {

using NowFn = std::function<Instant()>;
using MonoFn = std::function<MonoTime()>;
using SleepFn = std::function<void(std::chrono::microseconds)>;
using StoppableSleepFn = std::function<void(std::chrono::microseconds, std::stop_token)>;

std::mutex g_mu;
std::shared_ptr<NowFn> g_now;
std::shared_ptr<MonoFn> g_mono;
std::shared_ptr<SleepFn> g_sleep;
std::shared_ptr<StoppableSleepFn> g_stoppable_sleep;

template <class F>
std::shared_ptr<F> Get(const std::shared_ptr<F>& slot) {
  // The lock covers only the pointer copy. The caller runs the function after it is released, so a
  // replacement may itself call this module without deadlock, and the copy keeps it alive if
  // another thread replaces it meanwhile.
  std::lock_guard<std::mutex> lock(g_mu);
  return slot;
}

template <class F>
void Set(std::shared_ptr<F>& slot, F f) {
  std::lock_guard<std::mutex> lock(g_mu);
  slot = f ? std::make_shared<F>(std::move(f)) : nullptr;
}

}  // namespace

Instant Now() {
  if (auto f = Get(g_now)) return (*f)();
  return Instant::From(std::chrono::system_clock::now());
}

MonoTime MonotonicNow() {
  if (auto f = Get(g_mono)) return (*f)();
  if (auto f = Get(g_now)) return MonoTime(std::chrono::microseconds((*f)().UnixMicros()));
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::steady_clock::now());
}

void Sleep(std::chrono::microseconds d) {
  if (auto f = Get(g_sleep)) {
    (*f)(d);
    return;
  }
  std::this_thread::sleep_for(d);
}

bool SleepUnlessStopped(std::chrono::microseconds d, std::stop_token stop) {
  if (auto f = Get(g_stoppable_sleep)) {
    (*f)(d, stop);
  } else if (auto g = Get(g_sleep)) {
    (*g)(d);
  } else {
    // Waits on the steady clock; the stop request notifies the condition.
    std::mutex mu;
    std::condition_variable_any cv;
    std::unique_lock<std::mutex> lock(mu);
    // The predicate is always false, so a spurious wake-up can't end the wait early; only the
    // timeout or the stop request does.
    cv.wait_for(lock, stop, d, [] { return false; });
  }
  // Asks the token, not the wait, so a stop that arrives just as the time runs out also answers
  // false.
  return !stop.stop_requested();
}

void SetNowForTest(std::function<Instant()> now) { Set(g_now, std::move(now)); }
void SetMonotonicForTest(std::function<MonoTime()> now) { Set(g_mono, std::move(now)); }
void SetSleepForTest(std::function<void(std::chrono::microseconds)> sleep) {
  Set(g_sleep, std::move(sleep));
}
void SetStoppableSleepForTest(
    std::function<void(std::chrono::microseconds, std::stop_token)> sleep) {
  Set(g_stoppable_sleep, std::move(sleep));
}

}  // namespace lib_util::clock
