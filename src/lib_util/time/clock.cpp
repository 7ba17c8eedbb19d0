#include "lib_util/time/clock.h"

#include <memory>
#include <mutex>
#include <thread>

namespace lib_util::clock {
namespace {

std::mutex g_mu;
std::shared_ptr<std::function<Instant()>> g_now;
std::shared_ptr<std::function<void(std::chrono::microseconds)>> g_sleep;

}  // namespace

Instant Now() {
  std::shared_ptr<std::function<Instant()>> f;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    f = g_now;
  }
  if (f) return (*f)();
  return Instant::From(std::chrono::system_clock::now());
}

void Sleep(std::chrono::microseconds d) {
  std::shared_ptr<std::function<void(std::chrono::microseconds)>> f;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    f = g_sleep;
  }
  if (f) {
    (*f)(d);
    return;
  }
  std::this_thread::sleep_for(d);
}

void SetNowForTest(std::function<Instant()> now) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_now = now ? std::make_shared<std::function<Instant()>>(std::move(now)) : nullptr;
}

void SetSleepForTest(std::function<void(std::chrono::microseconds)> sleep) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_sleep = sleep ? std::make_shared<std::function<void(std::chrono::microseconds)>>(std::move(sleep))
                  : nullptr;
}

}  // namespace lib_util::clock
