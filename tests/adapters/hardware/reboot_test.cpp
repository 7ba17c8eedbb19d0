// The reboot command, through the recording runner: no test runs the box's
// reboot program.
#include "adapters/hardware/reboot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adapters/hardware/display_screen.h"
#include "lib_util/log/capture_sink.h"
#include "lib_util/process/recording_runner.h"

namespace hardware_test {
namespace {

using lib_util::log::CaptureSink;
using lib_util::process::RecordingRunner;
using Args = std::vector<std::string>;

// Sets up a RecordingRunner for three situations (success, a non-zero status, a program that
// cannot start) and calls hardware::ExecuteReboot in each. The answer has to be the program's
// output in all three, after exactly one run of "reboot" without arguments and with no log record.
TEST(ExecuteReboot, AnswersTheOutputAlsoOnFailureAndLogsNothing) {
  struct Case {
    const char* name;
    bool start_fails;
    int status;
    std::string output;
  };
  for (const Case& c : {Case{"success", false, 0, "going down\n"},
                        Case{"failure status", false, 1, "partial\n"},
                        Case{"missing program", true, 0, ""}}) {
    RecordingRunner runner;
    // A program that never starts has no output, so this case expects an empty answer and its
    // status 0 goes unused.
    if (c.start_fails)
      runner.SetStartFailure("reboot");
    else
      runner.SetAnswer("reboot", c.output, c.status);
    CaptureSink sink;

    EXPECT_EQ(hardware::ExecuteReboot(), c.output) << c.name;
    auto runs = runner.Runs();
    ASSERT_EQ(runs.size(), 1u) << c.name;
    EXPECT_EQ(runs[0].program, "reboot") << c.name;
    EXPECT_EQ(runs[0].args, Args{}) << c.name;
    EXPECT_TRUE(sink.Records().empty()) << c.name;
  }
}

}  // namespace
}  // namespace hardware_test
