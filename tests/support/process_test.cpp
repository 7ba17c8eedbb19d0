// The process runner that the program tests rely on: streams, exit status,
// time-out, options, and concurrent runs.
#include "support/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/error_matchers.h"

namespace support_test {
namespace {

namespace fs = std::filesystem;
using test_support::ProcessOptions;
using test_support::ProcessResult;
using test_support::RunProcess;

class RunProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/support_process_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes an executable /bin/sh script and returns its path.
  std::string Script(const std::string& name, const std::string& body) {
    std::string path = (dir_ / name).string();
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  fs::path dir_;
};

TEST_F(RunProcessTest, StdinRoundTripSeparateStreamsAndExitStatus) {
  std::string echo = Script("echo.sh", "cat\necho \"to err $1\" >&2\nexit 3\n");
  ProcessOptions opts;
  opts.stdin_data = "line one\nline two";
  ProcessResult r = RunProcess(echo, {"a b"}, opts);
  EXPECT_EQ(r.exit_status, 3);
  EXPECT_EQ(r.term_signal, 0);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.out, "line one\nline two");
  EXPECT_EQ(r.err, "to err a b\n");
}

TEST_F(RunProcessTest, LargeStreamsBothWaysDoNotDeadlock) {
  // The child echoes 4 MiB back while 1 MiB goes to stderr: any runner that
  // writes stdin fully before reading, or reads one pipe at a time, blocks.
  std::string sh = Script("big.sh", "head -c 1048576 /dev/zero | tr '\\0' e >&2 &\ncat\nwait\n");
  ProcessOptions opts;
  opts.stdin_data.assign(4 << 20, 'x');
  ProcessResult r = RunProcess(sh, {}, opts);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, opts.stdin_data);
  EXPECT_EQ(r.err, std::string(1 << 20, 'e'));
}

TEST_F(RunProcessTest, MergedOutputKeepsOrder) {
  std::string sh = Script("order.sh", "echo 1\necho 2 >&2\necho 3\n");
  ProcessOptions opts;
  opts.merge_output = true;
  ProcessResult r = RunProcess(sh, {}, opts);
  EXPECT_EQ(r.out, "1\n2\n3\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(RunProcessTest, TimeoutKillsTheWholeGroup) {
  // The background sleep holds the pipes open too; only a group kill ends it.
  std::string sh = Script("hang.sh", "echo started\nsleep 300 &\nsleep 300\n");
  ProcessOptions opts;
  opts.timeout = std::chrono::milliseconds(300);
  ProcessResult r = RunProcess(sh, {}, opts);
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.exit_status, -1);
  EXPECT_EQ(r.term_signal, SIGKILL);
  EXPECT_EQ(r.out, "started\n");
}

TEST_F(RunProcessTest, CwdEnvUmaskAndSignal) {
  std::string sh = Script("opts.sh", "pwd\necho \"$EXTRA_ONE\"\numask\nkill -TERM $$\n");
  fs::create_directory(dir_ / "sub");
  ProcessOptions opts;
  opts.cwd = (dir_ / "sub").string();
  opts.env = {"EXTRA_ONE=hello world"};
  opts.umask = 027;
  ProcessResult r = RunProcess(sh, {}, opts);
  EXPECT_EQ(r.out, fs::canonical(dir_ / "sub").string() + "\nhello world\n0027\n");
  EXPECT_EQ(r.exit_status, -1);
  EXPECT_EQ(r.term_signal, SIGTERM);
}

TEST_F(RunProcessTest, MissingProgramAnswers127) {
  ProcessResult r = RunProcess((dir_ / "no_such_program").string(), {});
  EXPECT_EQ(r.exit_status, 127);
  EXPECT_NE(r.err.find("no_such_program"), std::string::npos);
}

TEST_F(RunProcessTest, ConcurrentRunsDoNotShareDescriptors) {
  // A child that inherited another run's stdin write end would never see EOF
  // on its own stdin; `cat` then hangs until the time-out.
  std::string sh = Script("cat.sh", "cat\n");
  std::vector<std::thread> threads;
  std::vector<ProcessResult> results(8);
  for (size_t i = 0; i < results.size(); ++i) {
    threads.emplace_back([&, i] {
      ProcessOptions opts;
      opts.stdin_data = "run " + std::to_string(i);
      opts.timeout = std::chrono::milliseconds(20000);
      results[i] = RunProcess(sh, {}, opts);
    });
  }
  for (auto& t : threads) t.join();
  for (size_t i = 0; i < results.size(); ++i) {
    EXPECT_FALSE(results[i].timed_out) << i;
    EXPECT_EQ(results[i].out, "run " + std::to_string(i));
  }
}

}  // namespace
}  // namespace support_test
