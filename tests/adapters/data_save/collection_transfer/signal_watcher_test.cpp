// The signal watcher the first export leaves behind: from then on SIGTERM
// and SIGINT end the process with status 1 and SIGPIPE is ignored. Each case
// runs in a child process.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>

#include "adapters/data_save/exportDataMongo.h"
#include "support/mongo_db.h"

namespace data_save_test {

using data_save::handleExport;

namespace {

class SignalWatcherDeathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    char tmpl[] = "/tmp/export_signal_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Runs one export in the child, then removes what the child made (its
  // fixture's directory, and the database some servers create on a find),
  // since the child never reaches TearDown.
  void ExportOnce() {
    const std::string db = test_support::UniqueDbName("signal");
    auto err = handleExport(
        {"-c", "controller", "-d", db, "--jsonFormat=relaxed", "-o", dir + "/controller.json"});
    test_support::RawMongo().DropDatabase(db);
    TearDown();
    if (err) std::_Exit(3);
  }

  std::string dir;
};

TEST_F(SignalWatcherDeathTest, AfterAnExportSigtermEndsTheProcessWithStatus1) {
  EXPECT_EXIT(
      {
        ExportOnce();
        raise(SIGTERM);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(1),
      "");
}

TEST_F(SignalWatcherDeathTest, AfterAnExportSigintEndsTheProcessWithStatus1) {
  EXPECT_EXIT(
      {
        ExportOnce();
        raise(SIGINT);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(1),
      "");
}

TEST_F(SignalWatcherDeathTest, AfterAnExportABrokenPipeIsIgnored) {
  EXPECT_EXIT(
      {
        ExportOnce();
        raise(SIGPIPE);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0),
      "");
}

TEST_F(SignalWatcherDeathTest, BeforeAnyExportSigtermKeepsItsUsualEffect) {
  EXPECT_EXIT(
      {
        TearDown();
        raise(SIGTERM);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGTERM),
      "");
}

}  // namespace
}  // namespace data_save_test
