// The access-point activation: the systemctl and screen runs are recorded (no
// service is touched).
#include "adapters/connection/access_mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connection_helpers.h"
#include "languages/language/language.h"
#include "lib_util/log/capture_sink.h"
#include "lib_util/process/recording_runner.h"
#include "support/error_matchers.h"

using test_support::IsOk;

namespace connection_test {
namespace {

using lib_util::log::CaptureSink;
using lib_util::log::Level;
using lib_util::process::RecordingRunner;
using Args = std::vector<std::string>;

TEST(ActivateAcessMode, StartsThenEnablesTheServiceShowingGrowingDots) {
  RecordingRunner runner;
  CaptureSink sink;
  // No answer is set on the runner, so the runs count as successful; that success is what lets the
  // enable run follow the start.
  EXPECT_THAT(connection::ActivateAcessMode(), IsOk());
  // The whole sequence is compared, so an extra run, a missing one or a changed order fails the
  // test. The screen text follows the run it reports on.
  EXPECT_EQ(Lines(runner),
            (Args{
                "systemctl start hostapd.service",
                "oled_screen -c -f0 -m access mode~~in progress.",
                "systemctl enable hostapd.service",
                "oled_screen -c -f0 -m access mode~~in progress..",
            }));
  // One line for start and one for enable; the screen runs have another program name and are not
  // counted.
  EXPECT_EQ(sink.Count(Level::Info, "Exec: systemctl"), 2);
  EXPECT_TRUE(sink.MessagesUpTo(Level::Error).empty());
}

TEST(DeactivateAcessMode, StopsThenDisablesTheServiceShowingGrowingDots) {
  RecordingRunner runner;
  CaptureSink sink;
  EXPECT_THAT(connection::DeactivateAcessMode(), IsOk());
  EXPECT_EQ(Lines(runner),
            (Args{
                "systemctl stop hostapd.service",
                "oled_screen -c -f0 -m Disable~~in progress.",
                "systemctl disable hostapd.service",
                "oled_screen -c -f0 -m Disable~~in progress..",
            }));
  EXPECT_TRUE(sink.MessagesUpTo(Level::Error).empty());
}

// Both operations answer the error of their first run, log it, and show
// both texts whatever fails; the second run (enable, disable) only follows a
// first run that succeeded, so that a service that did not start is not
// enabled for every boot, nor one that did not stop disabled.
TEST(AccessModeOperations, AnswerTheFirstRunsErrorAndSkipTheSecondRunAfterIt) {
  // The settings are shared by the whole program, so the guard is taken before the first change to
  // them.
  test_support::ScopedSettings guard;
  lib_util::settings().systemctl_program = "/opt/test/systemctl";
  lib_util::settings().access_point_unit = "ap-test.service";
  struct Op {
    const char* name;
    // Both operations have the same signature, so a plain function pointer lets one loop body
    // check them with the same cases.
    lib_util::Error (*run)();
    // The dots are the two screen texts in order; `logged` is the start of the error line, which
    // the error's own text completes.
    std::string first, second, dot1, dot2, logged;
  };
  // clang-format off
  const Op ops[] = {
      {"activate", connection::ActivateAcessMode, "start", "enable", "access mode~~in progress.",
       "access mode~~in progress..", "Access point not started: "},
      {"deactivate", connection::DeactivateAcessMode, "stop", "disable", "Disable~~in progress.",
       "Disable~~in progress..", "Access point not stopped: "},
  };
  // clang-format on
  struct Case {
    const char* name;
    // True when the program cannot be started at all; `status` is then not used.
    bool start_fails;
    int status;
    std::string err;  // the error answered, empty for none
  };
  // The error names the program and how it ended. With exit status 5 the answer is
  // "/opt/test/systemctl: exit status 5", and the "Failed: ap-test.service" the program printed is
  // not part of it.
  const Case cases[] = {
      {"program missing", true, 0, "/opt/test/systemctl: cannot start: No such file or directory"},
      {"unit fails", false, 5, "/opt/test/systemctl: exit status 5"},
      {"unit runs", false, 0, ""},
  };
  for (const Op& op : ops) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(op.name) + ", " + c.name);
      // A new runner and sink for each of the six combinations, so that no case sees the runs or
      // log lines of the one before.
      RecordingRunner runner;
      if (c.start_fails)
        runner.SetStartFailure("/opt/test/systemctl");
      else
        runner.SetAnswer("/opt/test/systemctl", "Failed: ap-test.service\n", c.status);
      // The screen program fails in each case. The error answered must not depend on it: in "unit
      // runs" both screen runs fail and the answer is still no error.
      runner.SetAnswer("oled_screen", "", 1);
      CaptureSink sink;
      lib_util::Error err = op.run();
      EXPECT_EQ(err.message(), c.err);
      Args want = {"/opt/test/systemctl " + op.first + " ap-test.service",
                   "oled_screen -c -f0 -m " + op.dot1};
      // With exit status 5, activate leaves three lines: start, one dot, two dots. With status 0
      // the enable line stands between the two texts, which makes four.
      if (c.err.empty()) want.push_back("/opt/test/systemctl " + op.second + " ap-test.service");
      want.push_back("oled_screen -c -f0 -m " + op.dot2);
      EXPECT_EQ(Lines(runner), want);
      // Without an error the text looked for is the bare prefix, and it must be absent.
      EXPECT_EQ(sink.Has(Level::Error, op.logged + c.err), !c.err.empty());
    }
  }
}

TEST(AccessModeOperations, TextsInTheCurrentLanguage) {
  RecordingRunner runner;
  // The localizer is shared too: English is put back before the checks, since the other tests here
  // expect English texts.
  languages::language::localizer.Set("fr_FR");
  lib_util::IgnoreError(connection::ActivateAcessMode(), "only the texts shown matter here");
  lib_util::IgnoreError(connection::DeactivateAcessMode(), "only the texts shown matter here");
  languages::language::localizer.Set("en_GB");
  EXPECT_EQ(Lines(runner),
            (Args{
                "systemctl start hostapd.service",
                "oled_screen -c -f0 -m mode acces~~en cours.",
                "systemctl enable hostapd.service",
                "oled_screen -c -f0 -m mode acces~~en cours..",
                "systemctl stop hostapd.service",
                "oled_screen -c -f0 -m Desactivation~~en cours.",
                "systemctl disable hostapd.service",
                "oled_screen -c -f0 -m Desactivation~~en cours..",
            }));
}

}  // namespace
}  // namespace connection_test
