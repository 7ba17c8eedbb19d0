#include "adapters/second_screen/standby.h"

#include <condition_variable>
#include <cstdio>
#include <exception>
#include <stop_token>
#include <string>
#include <thread>

#include "adapters/hardware/display_screen.h"
#include "lib_util/log/logger.h"

namespace second_screen {

namespace lg = lib_util::log;
using lib_util::Instant;

TimeStartValue TimeStart;

Instant TimeStartValue::Load() const {
  std::lock_guard<std::mutex> lock(mu_);
  return value_;
}

void TimeStartValue::set(Instant t) {
  value_ = t;
  // The monotonic clock as it read at `t`: as far before its now as `t` is
  // before the wall clock's now.
  mono_ = lib_util::clock::MonotonicNow() - (lib_util::clock::Now() - t);
}

void TimeStartValue::Store(Instant t) {
  std::lock_guard<std::mutex> lock(mu_);
  set(t);
}

bool TimeStartValue::SetIfZero(Instant t) {
  std::lock_guard<std::mutex> lock(mu_);
  if (!value_.IsZero()) return false;
  set(t);
  return true;
}

std::pair<Instant, std::chrono::microseconds> TimeStartValue::LoadWithElapsed() const {
  std::lock_guard<std::mutex> lock(mu_);
  if (value_.IsZero()) return {value_, std::chrono::microseconds::max()};
  return {value_, lib_util::clock::MonotonicNow() - mono_};
}

namespace {

constexpr std::chrono::seconds kActivePeriod{3600};
constexpr std::chrono::seconds kStandByCheckPeriod{600};

std::mutex g_task_mu;
std::condition_variable g_task_cv;
int g_running = 0;
// The tasks running hold its token; RequestStandByStop stops it and puts a
// new one in its place for the tasks started afterwards.
std::stop_source g_stop;
ThreadStart g_thread_start;  // a test's, or null: std::thread

std::stop_token stopToken() {
  std::lock_guard<std::mutex> lock(g_task_mu);
  return g_stop.get_token();
}

void standBy(std::stop_token stop) {
  for (;;) {
    auto [start, elapsed] = TimeStart.LoadWithElapsed();
    lg::Info("TimeStart=", start);
    if (elapsed > kActivePeriod) break;
    lg::Info("currentTime=", lib_util::clock::Now());
    if (!lib_util::clock::SleepUnlessStopped(kStandByCheckPeriod, stop)) {
      TimeStart.Store(Instant());
      return;
    }
  }
  std::fputs("done\n", stderr);
  std::fflush(stderr);
  lib_util::IgnoreError(hardware::StandByScreen(), "logged by StandByScreen");
  TimeStart.Store(Instant());
}

}  // namespace

void StandByAfterOneHour() { standBy(stopToken()); }

lib_util::Error StartStandByTask() {
  std::stop_token stop;
  {
    std::lock_guard<std::mutex> lock(g_task_mu);
    ++g_running;
    stop = g_stop.get_token();
  }
  auto body = [stop] {
    standBy(stop);
    // Notified under the lock: once a waiter sees the count fall, this
    // thread touches nothing shared any more.
    std::lock_guard<std::mutex> lock(g_task_mu);
    --g_running;
    g_task_cv.notify_all();
  };
  try {
    ThreadStart start;
    {
      std::lock_guard<std::mutex> lock(g_task_mu);
      start = g_thread_start;
    }
    if (start) {
      start(body);
    } else {
      std::thread(body).detach();
    }
  } catch (const std::exception& e) {
    // No thread, so no task to count itself out: a waiter would wait for it
    // for ever.
    std::lock_guard<std::mutex> lock(g_task_mu);
    --g_running;
    g_task_cv.notify_all();
    return lib_util::Error(std::string("cannot start its thread: ") + e.what());
  }
  return {};
}

void RequestStandByStop() {
  std::stop_source stopping;
  {
    std::lock_guard<std::mutex> lock(g_task_mu);
    stopping = std::exchange(g_stop, std::stop_source());
  }
  // Outside the lock: the stop wakes the sleeping tasks, which then take it
  // to count themselves out.
  stopping.request_stop();
}

void WaitStandByTask() {
  std::unique_lock<std::mutex> lock(g_task_mu);
  g_task_cv.wait(lock, [] { return g_running == 0; });
}

int StandByTasksRunning() {
  std::lock_guard<std::mutex> lock(g_task_mu);
  return g_running;
}

void SetThreadStartForTest(ThreadStart start) {
  std::lock_guard<std::mutex> lock(g_task_mu);
  g_thread_start = std::move(start);
}

}  // namespace second_screen
