// The replaceable runner: run_program goes through a RecordingRunner while one
// exists, and through the real command layer again once it is gone.
#include "lib_util/process/recording_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/error_matchers.h"
#include "support/stub_dir.h"

using test_support::IsOk;

namespace lib_util_test {
namespace {

using lib_util::process::RecordingRunner;
using lib_util::process::run_program;
using Args = std::vector<std::string>;

TEST(RecordingRunner, RecordsRunsInOrderAndAnswersPerProgram) {
  test_support::StubDir stubs;
  // A stub that really works: were it started while the runner exists, its output would show up in
  // out1 to out4.
  std::string real = stubs.Script("real", "echo real");
  {
    // The block sets the runner's lifetime; its end is what brings real runs back for the last
    // check.
    RecordingRunner runner;
    runner.SetAnswer("oled_screen", "drawn\n");
    // The third value is the exit status. Together with the output it yields the same result form
    // as a real failing program: text kept, error "systemctl: exit status 3".
    runner.SetAnswer("systemctl", "failed\n", 3);
    runner.SetStartFailure("reboot");

    auto [out1, err1] = run_program("oled_screen", {"-c", "-f0", "-m", "Ok"});
    auto [out2, err2] = run_program("systemctl", {"start", "hostapd.service"});
    auto [out3, err3] = run_program("reboot", {});
    // The answer is success with empty output instead of "real", which shows that the stub was not
    // started.
    auto [out4, err4] = run_program(real, {"x"});  // no answer set: success, no output, nothing run

    EXPECT_EQ(out1, "drawn\n");
    EXPECT_THAT(err1, IsOk());
    EXPECT_EQ(out2, "failed\n");
    EXPECT_EQ(err2.message(), "systemctl: exit status 3");
    EXPECT_EQ(out3, "");
    EXPECT_EQ(err3.message(), "reboot: cannot start: No such file or directory");
    EXPECT_EQ(out4, "");
    EXPECT_THAT(err4, IsOk());

    auto runs = runner.Runs();
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].program, "oled_screen");
    EXPECT_EQ(runs[0].args, (Args{"-c", "-f0", "-m", "Ok"}));
    EXPECT_EQ(runs[1].program, "systemctl");
    EXPECT_EQ(runs[1].args, (Args{"start", "hostapd.service"}));
    EXPECT_EQ(runs[2].program, "reboot");
    EXPECT_EQ(runs[2].args, Args{});
    EXPECT_EQ(runs[3].program, real);
    EXPECT_EQ(runner.RunsOf("systemctl").size(), 1u);
  }
  // Gone: the real runner is back.
  auto [out, err] = run_program(real, {});
  EXPECT_THAT(err, IsOk());
  EXPECT_EQ(out, "real\n");
}

TEST(RecordingRunner, RecordsEveryRunOfEveryThread) {
  RecordingRunner runner;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      // The program name identifies the thread and the argument its turn, which makes the order
      // checkable afterwards.
      for (int i = 0; i < 50; ++i) run_program("prog" + std::to_string(t), {std::to_string(i)});
    });
  }
  for (auto& th : threads) th.join();
  ASSERT_EQ(runner.Runs().size(), 200u);
  for (int t = 0; t < 4; ++t) {
    // Threads may interleave freely in the full list of 200, so order is checked within one
    // program's 50 runs.
    auto runs = runner.RunsOf("prog" + std::to_string(t));
    ASSERT_EQ(runs.size(), 50u);
    for (int i = 0; i < 50; ++i)
      EXPECT_EQ(runs[i].args, Args{std::to_string(i)});  // per-thread order kept
  }
}

}  // namespace
}  // namespace lib_util_test
