// The screen commands, through the recording runner: no test runs the box's
// display or screensaver program.
#include "adapters/hardware/display_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adapters/hardware/reboot.h"
#include "lib_util/log/capture_sink.h"
#include "lib_util/process/recording_runner.h"
#include "support/error_matchers.h"

using test_support::IsOk;
using testing::Not;

namespace hardware_test {
namespace {

using lib_util::log::CaptureSink;
using lib_util::log::Level;
using lib_util::process::RecordingRunner;
using Args = std::vector<std::string>;

// The text must arrive as one argument even when it holds blanks, a semicolon or $(x), which a
// shell would split or run. An empty text is still passed as an empty argument, so the list keeps
// its four entries.
TEST(DisplayOnScreen, RunsTheDisplayProgramWithTheTextAsOneArgument) {
  // DisplayOnScreen is given no runner, so this object must exist before the call for the command
  // to be recorded and not started.
  RecordingRunner runner;
  runner.SetAnswer("oled_screen", "shown\n");
  CaptureSink sink;

  for (const std::string& text : {std::string("1. State of~~the plants"),
                                  std::string("Access point on~~PW:a b;$(x)"),
                                  std::string(" Identify~~"),
                                  std::string("")}) {
    EXPECT_THAT(hardware::DisplayOnScreen(text), IsOk()) << text;
  }
  auto runs = runner.Runs();
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].program, "oled_screen");
  EXPECT_EQ(runs[0].args, (Args{"-c", "-f0", "-m", "1. State of~~the plants"}));
  EXPECT_EQ(runs[1].args, (Args{"-c", "-f0", "-m", "Access point on~~PW:a b;$(x)"}));
  EXPECT_EQ(runs[2].args, (Args{"-c", "-f0", "-m", " Identify~~"}));
  EXPECT_EQ(runs[3].args, (Args{"-c", "-f0", "-m", ""}));
  EXPECT_EQ(sink.Count(Level::Info, "shown\n"), 4);
  // Covers Warn and the more severe levels; the info lines counted above do not fall under it.
  EXPECT_TRUE(sink.MessagesUpTo(Level::Warn).empty());
}

// Each secret found in the output becomes eight stars, whatever its length, so the log does not
// reveal how long it was.
TEST(DisplayOnScreen, OutputIsLoggedWithTheDisplaySecretsMasked) {
  struct Case {
    std::vector<std::string> secrets;
    std::string output;
    std::string logged;
  };
  // In the second row "key" is also the end of "ap-key", and the longer secret has to win although
  // it is listed later; otherwise "ap-" would stay readable. There "keyap-key" is two secrets side
  // by side and gives sixteen stars. An empty secret is skipped, as it would match at every
  // position.
  for (const Case& c : {
           Case{{"ap-key", "wifi-key"},
                "PW:ap-key~~ap-key\nwifi=wifi-key;\n",
                "PW:********~~********\nwifi=********;\n"},
           Case{
               {"key", "ap-key"}, "ap-key key keyap-key\n", "******** ******** ****************\n"},
           Case{{"", "absent"}, "nothing secret\n", "nothing secret\n"},
           Case{{}, "ap-key\n", "ap-key\n"},
       }) {
    SCOPED_TRACE(c.output);
    RecordingRunner runner;
    runner.SetAnswer("oled_screen", c.output);
    // Each call replaces the earlier list: the last row sets none, and "ap-key" is logged as it
    // is.
    hardware::SetDisplaySecrets(c.secrets);
    CaptureSink sink;
    EXPECT_THAT(hardware::DisplayOnScreen("Access point on~~PW:ap-key"), IsOk());
    EXPECT_EQ(sink.Messages(Level::Info), Args{c.logged});
  }
  // The secrets outlive the test, so they are cleared for those that follow.
  hardware::SetDisplaySecrets({});
}

TEST(DisplayOnScreen, FollowsTheProgramSetting) {
  RecordingRunner runner;
  // The program name is a setting shared by the whole process. It is put back before the ASSERT
  // below, which could leave the test early.
  std::string saved = hardware::command();
  hardware::command() = "/opt/test/display";
  EXPECT_THAT(hardware::DisplayOnScreen("Ok"), IsOk());
  hardware::command() = saved;
  ASSERT_EQ(runner.Runs().size(), 1u);
  EXPECT_EQ(runner.Runs()[0].program, "/opt/test/display");
}

TEST(DisplayOnScreen, FailureIsReturnedAndLoggedOnceAtErrorLevel) {
  struct Case {
    const char* name;
    bool start_fails;
    int status;
    std::string want;
  };
  // The status counts only in the first row; in the second the program never starts, so there is
  // no exit status to report.
  for (const Case& c :
       {Case{"exit status", false, 2, "oled_screen: exit status 2"},
        Case{"missing program", true, 0, "oled_screen: cannot start: No such file or directory"}}) {
    RecordingRunner runner;
    if (c.start_fails)
      runner.SetStartFailure("oled_screen");
    else
      runner.SetAnswer("oled_screen", "partial\n", c.status);
    CaptureSink sink;

    lib_util::Error err = hardware::DisplayOnScreen("Access point on~~PW:secret-key");
    ASSERT_THAT(err, Not(IsOk())) << c.name;
    EXPECT_EQ(err.message(), c.want) << c.name;
    // Comparing the complete list of error messages also proves that the failure is logged once.
    EXPECT_EQ(sink.Messages(Level::Error), (Args{"error when display to screen:" + c.want}))
        << c.name;
    // Output printed before a failure, here "partial", is not logged as info.
    EXPECT_TRUE(sink.Messages(Level::Info).empty()) << c.name;
    // The error names the program but not its arguments, since the text on the screen may hold a
    // key.
    EXPECT_FALSE(sink.AnyContains("secret-key")) << c.name;
  }
}

// Output goes to Debug here, unlike that of DisplayOnScreen, which is logged at Info.
TEST(StandByScreen, StartsTheScreensaverAndLogsItsOutputAtDebug) {
  RecordingRunner runner;
  runner.SetAnswer("/usr/lib/vexmora/screensaver", "saver on\n");
  CaptureSink sink;

  EXPECT_THAT(hardware::StandByScreen(), IsOk());
  auto runs = runner.Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].program, "/usr/lib/vexmora/screensaver");
  EXPECT_EQ(runs[0].args, Args{"start"});
  EXPECT_EQ(sink.Messages(Level::Debug), Args{"saver on\n"});
  EXPECT_TRUE(sink.MessagesUpTo(Level::Info).empty());
}

// A failing screensaver is logged at Info only, but the caller still gets the error. The program
// printed nothing, so no debug line is written.
TEST(StandByScreen, FailureIsReturnedAndLoggedOnceAtInfoLevel) {
  RecordingRunner runner;
  runner.SetAnswer("/usr/lib/vexmora/screensaver", "", 1);
  CaptureSink sink;

  lib_util::Error err = hardware::StandByScreen();
  ASSERT_THAT(err, Not(IsOk()));
  EXPECT_EQ(err.message(), "/usr/lib/vexmora/screensaver: exit status 1");
  EXPECT_EQ(sink.Messages(Level::Info),
            Args{"error: = /usr/lib/vexmora/screensaver: exit status 1"});
  EXPECT_TRUE(sink.MessagesUpTo(Level::Warn).empty());
  EXPECT_TRUE(sink.Messages(Level::Debug).empty());
}

}  // namespace
}  // namespace hardware_test
