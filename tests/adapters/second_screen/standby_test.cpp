// The standby task and TimeStart, on the test clocks: every sleep moves the
// time on at once, so no test waits; one test runs the real clocks in a
// process of its own.
#include "adapters/second_screen/standby.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "lib_util/log/capture_sink.h"
#include "screen_fixture.h"
#include "support/error_matchers.h"
#include "support/log_lines.h"

namespace second_screen_test {
namespace {

using lib_util::log::CaptureSink;
using lib_util::log::Level;
using second_screen::CONNECTION_STATE;
using second_screen::displayInitial;
using second_screen::ENTER;
using second_screen::NEXT;
using second_screen::OnButtonAction;
using second_screen::RequestStandByStop;
using second_screen::RETURN;
using second_screen::SecondScreenCtx;
using second_screen::SetThreadStartForTest;
using second_screen::StandByAfterOneHour;
using second_screen::StandByTasksRunning;
using second_screen::StartStandByTask;
using second_screen::TimeStart;
using second_screen::TimeStartValue;
using second_screen::WaitStandByTask;

const std::string kScreensaver = "/usr/lib/vexmora/screensaver";

using test_support::CountPrefix;

TEST_F(ScreenTest, StandByWaitsUntilMoreThanAnHourHasPassed) {
  struct Case {
    std::chrono::seconds sinceStart;
    int sleeps;
  };
  for (const Case& c :
       {Case{59min, 1}, Case{61min, 0}, Case{3600s, 1}, Case{3601s, 0}, Case{0s, 7}}) {
    SCOPED_TRACE(c.sinceStart.count());
    runner.Clear();
    const std::size_t sleptBefore = Sleeps().size();
    TimeStart.Store(Now() - c.sinceStart);
    CaptureSink sink;
    testing::internal::CaptureStderr();

    StandByAfterOneHour();

    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("done\n"), std::string::npos);
    auto sleeps = Sleeps();
    ASSERT_EQ(sleeps.size() - sleptBefore, static_cast<std::size_t>(c.sleeps));
    for (std::size_t i = sleptBefore; i < sleeps.size(); ++i) EXPECT_EQ(sleeps[i], 600s);
    auto runs = runner.Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].program, kScreensaver);
    EXPECT_EQ(runs[0].args, (std::vector<std::string>{"start"}));
    EXPECT_TRUE(TimeStart.Load().IsZero());
    EXPECT_EQ(CountPrefix(sink, Level::Info, "TimeStart="), c.sleeps + 1);
    EXPECT_EQ(CountPrefix(sink, Level::Info, "currentTime="), c.sleeps);
  }
}

TEST_F(ScreenTest, StandByLogsTheTimesItReads) {
  TimeStart.Store(kStart);
  CaptureSink sink;
  MoveWallClock(61min);
  MoveMonotonicClock(61min);
  StandByAfterOneHour();
  EXPECT_TRUE(sink.Has(Level::Info, "TimeStart=2024-05-01 08:00:00 +0000 UTC"));
  EXPECT_EQ(CountPrefix(sink, Level::Info, "currentTime="), 0);
}

TEST_F(ScreenTest, MovingTimeStartDuringASleepPostponesTheScreensaver) {
  TimeStart.Store(Now() - 59min);
  int calls = 0;
  lib_util::clock::SetStoppableSleepForTest([&](std::chrono::microseconds d, std::stop_token) {
    if (++calls == 1) TimeStart.Store(Now());  // a button press at the first check
    Slept(d);
  });
  StandByAfterOneHour();
  // Checks at +0 (then moved), +10 ... +60 min of the new start sleep; +70 ends.
  EXPECT_EQ(calls, 7);
  EXPECT_EQ(runner.RunsOf(kScreensaver).size(), 1u);
  EXPECT_TRUE(TimeStart.Load().IsZero());
}

// The delay is measured on the monotonic clock: setting the wall clock by
// hours during the period changes nothing, moving the monotonic clock alone
// does.
TEST_F(ScreenTest, OnlyTheMonotonicClockMeasuresTheDelay) {
  struct Case {
    const char* name;
    std::chrono::microseconds wall, mono;  // moved at the first check
    int sleeps;
  };
  for (const Case& c : {Case{"no move", 0s, 0s, 7},
                        Case{"wall clock set 5 h forward", 5h, 0s, 7},
                        Case{"wall clock set 5 h back", -5h, 0s, 7},
                        Case{"wall clock set 30 days forward", 720h, 0s, 7},
                        Case{"monotonic clock 61 min on", 0s, 61min, 1}}) {
    SCOPED_TRACE(c.name);
    runner.Clear();
    TimeStart.Store(Now());
    const Instant started = TimeStart.Load();
    int calls = 0;
    lib_util::clock::SetStoppableSleepForTest([&](std::chrono::microseconds d, std::stop_token) {
      if (++calls == 1) {
        MoveWallClock(c.wall);
        MoveMonotonicClock(c.mono);
      }
      Slept(d);
    });
    CaptureSink sink;
    StandByAfterOneHour();
    EXPECT_EQ(calls, c.sleeps);
    EXPECT_EQ(runner.RunsOf(kScreensaver).size(), 1u);
    // The log still tells the wall-clock start.
    EXPECT_EQ(CountPrefix(sink, Level::Info, "TimeStart=" + lib_util::log::ValueText(started)),
              c.sleeps + 1);
  }
}

// A test clock that replaces only the wall clock and the plain sleep (as the
// simulator's does) drives the monotonic clock too.
TEST_F(ScreenTest, AWallOnlyTestClockStillDrivesTheDelay) {
  lib_util::clock::SetMonotonicForTest(nullptr);
  lib_util::clock::SetStoppableSleepForTest(nullptr);
  TimeStart.Store(Now());
  StandByAfterOneHour();
  EXPECT_EQ(Sleeps().size(), 7u);
  EXPECT_EQ(runner.RunsOf(kScreensaver).size(), 1u);
}

TEST_F(ScreenTest, TheInitialPageStartsOneTaskPerPeriod) {
  // Sleeps wait for the test's go, so the task is held in its first sleep.
  std::mutex mu;
  std::condition_variable cv;
  bool go = false;
  int sleeping = 0;
  lib_util::clock::SetStoppableSleepForTest([&](std::chrono::microseconds d, std::stop_token) {
    {
      std::unique_lock<std::mutex> lock(mu);
      ++sleeping;
      cv.notify_all();
      cv.wait(lock, [&] { return go; });
    }
    Slept(d);
  });

  EXPECT_EQ(displayInitial(screen, ENTER), "1. State of~~the plants");
  EXPECT_EQ(TimeStart.Load(), kStart);
  {
    std::unique_lock<std::mutex> lock(mu);
    cv.wait(lock, [&] { return sleeping == 1; });
  }
  EXPECT_EQ(StandByTasksRunning(), 1);
  EXPECT_EQ(displayInitial(screen, NEXT), "1. State of~~the plants");
  EXPECT_EQ(screen.UnitNumber, -1);
  EXPECT_EQ(StandByTasksRunning(), 1);
  {
    std::lock_guard<std::mutex> lock(mu);
    go = true;
  }
  cv.notify_all();
  WaitStandByTask();
  EXPECT_EQ(runner.RunsOf(kScreensaver).size(), 1u);
  EXPECT_TRUE(TimeStart.Load().IsZero());

  // The period has ended: the next initial page starts a new one.
  displayInitial(screen, ENTER);
  WaitStandByTask();
  EXPECT_EQ(runner.RunsOf(kScreensaver).size(), 2u);
}

// A sleep that lasts until the task is stopped: only the stop request can end
// it, so the task's end proves the request woke it.
TEST_F(ScreenTest, AStopRequestWakesTheTaskAtOnceWithoutTheScreensaver) {
  std::mutex mu;
  std::condition_variable_any cv;
  int sleeping = 0;
  lib_util::clock::SetStoppableSleepForTest([&](std::chrono::microseconds, std::stop_token stop) {
    std::unique_lock<std::mutex> lock(mu);
    ++sleeping;
    cv.notify_all();
    cv.wait(lock, stop, [] { return false; });
  });
  displayInitial(screen, ENTER);
  {
    std::unique_lock<std::mutex> lock(mu);
    cv.wait(lock, [&] { return sleeping == 1; });
  }
  EXPECT_EQ(StandByTasksRunning(), 1);
  RequestStandByStop();
  WaitStandByTask();
  EXPECT_EQ(StandByTasksRunning(), 0);
  EXPECT_TRUE(runner.RunsOf(kScreensaver).empty());
  EXPECT_TRUE(TimeStart.Load().IsZero());

  // A task started after the stop is not stopped by it.
  lib_util::clock::SetStoppableSleepForTest(
      [this](std::chrono::microseconds d, std::stop_token) { Slept(d); });
  displayInitial(screen, ENTER);
  WaitStandByTask();
  EXPECT_EQ(runner.RunsOf(kScreensaver).size(), 1u);
}

// On the real clocks, in a process of its own: the task sleeps its 10
// minutes, and the stop must end it at once. The child is given 30 seconds
// (the generous bound), far below the sleep it would otherwise finish.
TEST(StandByOnTheRealClock, WaitStandByTaskReturnsSoonAfterTheStop) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(fds[0]);
    TimeStart.Store(lib_util::clock::Now());
    if (StartStandByTask()) ::_exit(4);
    // Let the task reach its sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto t0 = std::chrono::steady_clock::now();
    RequestStandByStop();
    WaitStandByTask();
    const long long ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
            .count();
    const std::string report = std::to_string(ms);
    (void)!::write(fds[1], report.data(), report.size());
    ::_exit(TimeStart.Load().IsZero() && StandByTasksRunning() == 0 ? 0 : 3);
  }
  ::close(fds[1]);
  int status = 0;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  char buf[32] = {};
  const ssize_t n = ::read(fds[0], buf, sizeof(buf) - 1);
  ::close(fds[0]);
  ASSERT_TRUE(ended) << "the standby task was still running 30 s after the stop";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_GT(n, 0);
  RecordProperty("stop_to_return_ms", buf);
}

// The walk of RefusedThread, told line by line: the system refuses the
// standby task its thread at the first initial page, then gives one.
std::string RefusedThreadWalk() {
  lib_util::process::RecordingRunner runner;
  test_support::ScopedClock clock(kStart, lib_util::clock::MonoTime(1000h));
  CaptureSink sink;
  SecondScreenCtx screen;
  std::string out;
  SetThreadStartForTest([](std::function<void()>) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                            "thread");
  });
  try {
    screen.latestState = CONNECTION_STATE;
    out += "shown: " + OnButtonAction(screen, RETURN).text + "\n";
  } catch (const std::exception& e) {
    out += "escaped the page: " + std::string(e.what()) + "\n";
  }
  SetThreadStartForTest(nullptr);
  for (const std::string& m : sink.Messages(Level::Error)) out += "error: " + m + "\n";
  out += "tasks: " + std::to_string(StandByTasksRunning()) + "\n";
  out += std::string("TimeStart: ") + (TimeStart.Load().IsZero() ? "zero" : "set") + "\n";
  if (StandByTasksRunning() != 0) return out;  // WaitStandByTask would wait for ever
  WaitStandByTask();
  // A later initial page starts the task; on the test clock it runs to the
  // screensaver at once.
  screen.latestState = CONNECTION_STATE;
  OnButtonAction(screen, RETURN);
  WaitStandByTask();
  out += "screensaver runs: " + std::to_string(runner.RunsOf(kScreensaver).size()) + "\n";
  return out;
}

// In a process of its own, since a task counted that never runs would hold
// every later WaitStandByTask.
TEST(StandByThreadRefused, LoggedNotCountedAndALaterInitialPageTriesAgain) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(fds[0]);
    const std::string report = RefusedThreadWalk();
    (void)!::write(fds[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string report;
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, n);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(report,
            "shown: 1. State of~~the plants\n"
            "error: Standby task not started: cannot start its thread: thread: Resource "
            "temporarily unavailable\n"
            "tasks: 0\n"
            "TimeStart: zero\n"
            "screensaver runs: 1\n");
}

TEST(TimeStartValue, SetIfZeroLetsOneCallerOfManyThrough) {
  TimeStartValue value;
  std::vector<std::thread> threads;
  std::atomic<int> winners{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      for (int j = 0; j < 1000; ++j) {
        if (value.SetIfZero(kStart + std::chrono::seconds(i * 1000 + j + 1))) ++winners;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(winners.load(), 1);
  EXPECT_FALSE(value.Load().IsZero());
}

}  // namespace
}  // namespace second_screen_test
