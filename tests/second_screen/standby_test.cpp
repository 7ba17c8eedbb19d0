// The standby task and TimeStart, on the test clock: every sleep moves the
// time on at once, so no test waits.
#include <atomic>
#include <condition_variable>
#include <string>
#include <thread>
#include <vector>

#include "lib_util/log/capture_sink.h"
#include "screen_fixture.h"

namespace second_screen_test {
namespace {

using namespace second_screen;
using lib_util::log::CaptureSink;
using lib_util::log::Level;

const std::string kScreensaver = "/usr/lib/vexmora/screensaver";

// rfind with position 0 can match only at the start of a message, so the prefix appearing later in
// the text is not counted.
int CountPrefix(const CaptureSink& sink, const std::string& prefix) {
  int n = 0;
  for (const auto& m : sink.Messages(Level::Info)) n += m.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

TEST_F(ScreenTest, StandByWaitsUntilMoreThanAnHourHasPassed) {
  struct Case {
    std::chrono::seconds sinceStart;
    int sleeps;
  };
  // The limit is strict: at exactly 3600 s the task still sleeps once, at 3601 s it does not. From
  // 0 s it sleeps at 0, 10, ... 60 minutes, seven times, and ends at 70.
  for (const Case& c : {Case{59min, 1}, Case{61min, 0}, Case{3600s, 1}, Case{3601s, 0}, Case{0s, 7}}) {
    SCOPED_TRACE(c.sinceStart.count());
    runner.Clear();
    // The list of sleeps carries over from row to row, so each row looks only at what was added
    // after this point.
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
    // The start time is logged at every check, the current time only at those that lead to a
    // sleep: eight and seven lines for the 0 s row.
    EXPECT_EQ(CountPrefix(sink, "TimeStart="), c.sleeps + 1);
    EXPECT_EQ(CountPrefix(sink, "currentTime="), c.sleeps);
  }
}

TEST_F(ScreenTest, StandByLogsTheTimesItReads) {
  TimeStart.Store(kStart);
  CaptureSink sink;
  // This clock stands still, so it must already be past the hour; a sleep would not bring the end
  // any nearer.
  lib_util::clock::SetNowForTest([] { return kStart + 61min; });
  StandByAfterOneHour();
  EXPECT_TRUE(sink.Has(Level::Info, "TimeStart=2024-05-01 08:00:00 +0000 UTC"));
  EXPECT_EQ(CountPrefix(sink, "currentTime="), 0);
}

TEST_F(ScreenTest, MovingTimeStartDuringASleepPostponesTheScreensaver) {
  const Instant start = Now() - 59min;
  TimeStart.Store(start);
  int calls = 0;
  Instant now = Now();
  lib_util::clock::SetNowForTest([&] { return now; });
  lib_util::clock::SetSleepForTest([&](std::chrono::microseconds d) {
    // Without this move, 59 minutes plus one sleep would end the wait after a single call. The
    // task runs on the test's own thread here, so the counters need no lock.
    if (++calls == 1) TimeStart.Store(now);  // a button press at the first check
    now = now + d;
  });
  StandByAfterOneHour();
  // Checks at +0 (then moved), +10 ... +60 min of the new start sleep; +70 ends.
  EXPECT_EQ(calls, 7);
  EXPECT_EQ(runner.RunsOf(kScreensaver).size(), 1u);
  EXPECT_TRUE(TimeStart.Load().IsZero());
}

TEST_F(ScreenTest, AFailingScreensaverStillEndsThePeriod) {
  runner.SetStartFailure(kScreensaver);
  TimeStart.Store(Now() - 2h);
  StandByAfterOneHour();
  EXPECT_TRUE(TimeStart.Load().IsZero());
}

TEST_F(ScreenTest, TheInitialPageStartsOneTaskPerPeriod) {
  // Sleeps wait for the test's go, so the task is held in its first sleep.
  std::mutex mu;
  std::condition_variable cv;
  bool go = false;
  int sleeping = 0;
  Instant now = kStart;
  // The test thread and the task both use this clock, so now is read and written under mu.
  lib_util::clock::SetNowForTest([&] {
    std::lock_guard<std::mutex> lock(mu);
    return now;
  });
  lib_util::clock::SetSleepForTest([&](std::chrono::microseconds d) {
    std::unique_lock<std::mutex> lock(mu);
    ++sleeping;
    cv.notify_all();
    // Waiting releases mu, so the clock above stays usable while the task is held. Once go is true
    // it stays true, and later sleeps return at once.
    cv.wait(lock, [&] { return go; });
    now = now + d;
  });

  EXPECT_EQ(displayInitial(screen, ENTER), "1. State of~~the plants");
  EXPECT_EQ(TimeStart.Load(), kStart);
  {
    std::unique_lock<std::mutex> lock(mu);
    // Makes sure the task is inside its first sleep, so the second page below is shown while the
    // period is surely running.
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
  // Also needed before the test returns: the task calls lambdas that refer to locals here.
  WaitStandByTask();
  EXPECT_EQ(runner.RunsOf(kScreensaver).size(), 2u);
}

TEST_F(ScreenTest, AStopRequestEndsTheTaskWithoutTheScreensaver) {
  std::mutex mu;
  std::condition_variable cv;
  int sleeping = 0;
  bool go = false;
  // This sleep does not move the time on, so the hour can't pass and only the stop request can end
  // the task.
  lib_util::clock::SetSleepForTest([&](std::chrono::microseconds) {
    std::unique_lock<std::mutex> lock(mu);
    ++sleeping;
    cv.notify_all();
    cv.wait(lock, [&] { return go; });
  });
  displayInitial(screen, ENTER);
  {
    std::unique_lock<std::mutex> lock(mu);
    cv.wait(lock, [&] { return sleeping == 1; });
  }
  // Asked while the task is still held, so that it finds the request as soon as its sleep returns.
  RequestStandByStop();
  {
    std::lock_guard<std::mutex> lock(mu);
    go = true;
  }
  cv.notify_all();
  WaitStandByTask();
  EXPECT_EQ(StandByTasksRunning(), 0);
  EXPECT_TRUE(runner.RunsOf(kScreensaver).empty());
  EXPECT_TRUE(TimeStart.Load().IsZero());
}

TEST(TimeStartValue, SetIfZeroLetsOneCallerOfManyThrough) {
  TimeStartValue value;
  std::vector<std::thread> threads;
  std::atomic<int> winners{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      for (int j = 0; j < 1000; ++j) {
        // The offsets run from 1 to 8000 seconds and none gives the zero instant, so after the
        // first store the other 7999 calls must fail, whatever the order of the threads.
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
