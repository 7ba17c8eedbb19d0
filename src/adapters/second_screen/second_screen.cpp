#include "adapters/second_screen/second_screen.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <stop_token>
#include <thread>
#include <utility>

#include "adapters/hardware/display_screen.h"
#include "adapters/second_screen/pages.h"
#include "lib_util/log/logger.h"
#include "lib_util/time/clock.h"

namespace second_screen {

namespace lg = lib_util::log;
using lib_util::Instant;

const std::map<StateValue, State> states = {
    {INITIAL_STATE, {CONNECTION_STATE, IMPORT_EXPORT, UNITS_STATE, displayInitial}},
    {UNITS_STATE, {UNITS_STATE, INITIAL_STATE, NO_OP_STATE, displayUnits}},
    {CONNECTION_STATE, {SCREEN_CONNECTION, INITIAL_STATE, CONNECTION_DETAILS, displayConnection}},
    {CONNECTION_DETAILS, {NO_OP_STATE, CONNECTION_STATE, NO_OP_STATE, displayConnectionDetails}},
    {FOURG_TEST_STATE, {MODULES_IDEN_STATE, SUPPORT_STATE, FOURG_STATE_OG, display4GState}},
    {SCREEN_CONNECTION, {SUPPORT_STATE, CONNECTION_STATE, SCREEN_QUESTION, screenConnection}},
    {SCREEN_QUESTION, {NO_OP_STATE, SCREEN_CONNECTION, ENABLE_ACCESS_POINT, screenQuestion}},
    {ENABLE_ACCESS_POINT, {NO_OP_STATE, SCREEN_CONNECTION, NO_OP_STATE, enableAccessMode}},
    {MODULES_IDEN_STATE, {IMPORT_EXPORT, FOURG_TEST_STATE, INSIDE_MOD_IDEN, displayModuleIdent}},
    {SUPPORT_STATE, {FOURG_TEST_STATE, SCREEN_CONNECTION, ASSISTANCE_SUPPORT, displaySupport}},
    {ASSISTANCE_SUPPORT, {REBOOT_STATE, SUPPORT_STATE, NO_OP_STATE, assistanceDisplay}},
    {EXPORT_CONFIG, {IMPORT_CONFIG, IMPORT_EXPORT, EXECUTE_EXPORT, exportStart}},
    {IMPORT_CONFIG, {NO_OP_STATE, EXPORT_CONFIG, EXECUTE_IMPORT, importStart}},
    {REBOOT_STATE, {NO_OP_STATE, ASSISTANCE_SUPPORT, REBOOT_ONGOING, displayReboot}},
    {INSIDE_MOD_IDEN, {INSIDE_MOD_IDEN, MODULES_IDEN_STATE, LED_IDENT_STATE, nextInsideModuleIdent}},
    {REBOOT_ONGOING, {NO_OP_STATE, REBOOT_STATE, NO_OP_STATE, displayRebootOnging}},
    {FOURG_STATE_OG, {NO_OP_STATE, FOURG_TEST_STATE, NO_OP_STATE, display4GStateOngoing}},
    {IMPORT_EXPORT, {INITIAL_STATE, MODULES_IDEN_STATE, EXPORT_CONFIG, importExportDisplay}},
    {LED_IDENT_STATE, {NO_OP_STATE, INSIDE_MOD_IDEN, NO_OP_STATE, enterInsideModuleIden}},
    {EXECUTE_EXPORT, {NO_OP_STATE, EXPORT_CONFIG, NO_OP_STATE, exportConfig}},
    {EXECUTE_IMPORT, {NO_OP_STATE, IMPORT_CONFIG, NO_OP_STATE, importConfig}},
};

const std::map<std::string, std::string> StateTranslation = {
    {"ok", ""},         {"technical_alarm", ""}, {"statistical_alarm", ""},
    {"low_level_alarm", ""}, {"relearning", ""},      {"recalculation", ""},
};

namespace {

// Makes `target` the current state, runs its page and shows its text.
StepResult show(SecondScreenCtx& ctx, StateValue target, ButtonAction action) {
  auto entry = states.find(target);
  if (entry == states.end()) {
    target = INITIAL_STATE;
    entry = states.find(target);
  }
  ctx.latestState = target;
  std::string text = entry->second.Display(ctx, action);
  if (ctx.displayFunc) ctx.displayFunc(text);
  ctx.lastMessage = text;
  return StepResult{true, target, std::move(text)};
}

}  // namespace

std::string SecondScreenCtx::InitialState() { return show(*this, INITIAL_STATE, ENTER).text; }

StepResult OnButtonAction(SecondScreenCtx& ctx, ButtonAction action) {
  if (action != ENTER && action != NEXT && action != RETURN) {
    return StepResult{false, ctx.latestState, {}};
  }
  auto entry = states.find(ctx.latestState);
  if (entry == states.end()) return show(ctx, INITIAL_STATE, action);
  const State& s = entry->second;
  StateValue target = action == ENTER ? s.Enter : action == NEXT ? s.Next : s.Prev;
  if (target == NO_OP_STATE) return StepResult{false, ctx.latestState, {}};
  return show(ctx, target, action);
}

// --- TimeStart ---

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

// --- The standby task ---

namespace {

constexpr std::chrono::seconds kActivePeriod{3600};
constexpr std::chrono::seconds kStandByCheckPeriod{600};

std::mutex g_task_mu;
std::condition_variable g_task_cv;
int g_running = 0;
// The tasks running hold its token; RequestStandByStop stops it and puts a
// new one in its place for the tasks started afterwards.
std::stop_source g_stop;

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
  hardware::StandByScreen();
  TimeStart.Store(Instant());
}

}  // namespace

void StandByAfterOneHour() { standBy(stopToken()); }

void StartStandByTask() {
  std::stop_token stop;
  {
    std::lock_guard<std::mutex> lock(g_task_mu);
    ++g_running;
    stop = g_stop.get_token();
  }
  std::thread([stop] {
    standBy(stop);
    // Notified under the lock: once a waiter sees the count fall, this
    // thread touches nothing shared any more.
    std::lock_guard<std::mutex> lock(g_task_mu);
    --g_running;
    g_task_cv.notify_all();
  }).detach();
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

}  // namespace second_screen
