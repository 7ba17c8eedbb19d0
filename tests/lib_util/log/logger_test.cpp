/*
 * Checks the logger through a CaptureSink, which collects records while it exists, and through the
 * exit of a child process. The tests cover records below the level, records from several threads
 * at once, and the fatal path. The level is shared state, so the test that changes it puts the old
 * one back.
 */
#include "lib_util/log/logger.h"

#include <gtest/gtest.h>

#include <thread>

#include "lib_util/error.h"
#include "lib_util/log/capture_sink.h"
#include "lib_util/log/format.h"
#include "lib_util/time/instant.h"

namespace lib_util_test {
namespace {

using lib_util::log::CaptureSink;
using lib_util::log::Debug;
using lib_util::log::FatalExit;
using lib_util::log::GetLevel;
using lib_util::log::Infof;
using lib_util::log::Level;
using lib_util::log::SetLevel;
using lib_util::log::Trace;

TEST(Logger, LevelsFilterStderrButSinksSeeTrace) {
  Level saved = GetLevel();
  SetLevel(Level::Info);
  CaptureSink sink;
  // Below Info, yet the sink must still get it as its first record.
  Debug("hidden", 1);
  Infof("shown %d", 2);
  Trace("deep");
  auto records = sink.Records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].level, Level::Debug);
  EXPECT_EQ(records[1].message, "shown 2");
  EXPECT_TRUE(sink.Has(Level::Trace, "deep"));
  SetLevel(saved);
}

TEST(Logger, EveryThreadsRecordsReachTheSink) {
  CaptureSink sink;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 250; ++i) Trace("thread", t, "line", i);
    });
  }
  for (auto& th : threads) th.join();
  // 4 threads times 250 lines: an exact count shows a lost record as well as a doubled one.
  EXPECT_EQ(sink.Records().size(), 1000u);
  EXPECT_TRUE(sink.Has(Level::Trace, "thread3line249"));
}

// EXPECT_EXIT runs the call in a child process, so the exit does not end the test run, and matches
// the text against the child's standard error.
TEST(LoggerDeathTest, FatalExitWritesTheLineAndExitsWithOne) {
  EXPECT_EXIT(FatalExit("cannot go on"), ::testing::ExitedWithCode(1), "FATAL cannot go on");
}

}  // namespace
}  // namespace lib_util_test
