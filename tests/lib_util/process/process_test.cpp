// The real command layer, run on stub programs written by each test.
#include "lib_util/process/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/error_matchers.h"
#include "support/stub_dir.h"

using test_support::IsOk;
using testing::Not;

namespace lib_util_test {
namespace {

using lib_util::process::run_program;
using lib_util::process::RunChildProcess;
using test_support::StubDir;

// A NUL ends an item instead of separating two, so an empty argument survives as an empty item and
// no extra item appears after the last NUL. Bytes after the last NUL are dropped.
std::vector<std::string> SplitNul(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\0') {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

// Sets PATH for one test and restores it.
class ScopedPath {
 public:
  // The old value is copied before setenv runs, because the pointer from getenv may not stay valid
  // once the variable changes.
  explicit ScopedPath(const std::string& value) {
    const char* old = std::getenv("PATH");
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv("PATH", value.c_str(), 1);
  }
  ~ScopedPath() {
    if (had_)
      ::setenv("PATH", old_.c_str(), 1);
    else
      ::unsetenv("PATH");
  }

 private:
  // Tells an unset PATH from an empty one, so that the destructor unsets the variable in the first
  // case instead of leaving it empty.
  bool had_ = false;
  std::string old_;
};

// Writes `text` into a named pipe (blocks until a reader opens it).
void WriteFifo(const std::string& path, const std::string& text) {
  // With an empty text the open and close alone still matter: they let the reader's open return
  // and then give it end of file.
  int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(fd);
}

// Reads a named pipe to its end (blocks until a writer opens it).
std::string ReadFifo(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  // The ASSERT macros need a function returning void, so a failed open is reported as a text that
  // the caller's comparison rejects.
  if (fd < 0) return "<open failed>";
  std::string out;
  char buf[256];
  ssize_t k;
  while ((k = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(k));
  ::close(fd);
  return out;
}

TEST(RunProgram, ArgumentsArriveByteForByteAndNoShellSeesThem) {
  StubDir stubs;
  // The stub prints a NUL after each argument. No argument can contain that byte, so the borders
  // stay exact even for arguments holding blanks or line breaks.
  std::string argv_dump = stubs.Script("argv", R"(printf '%s\0' "$@")");
  // This file appears only if a shell interprets one of the arguments that try to create it,
  // through a semicolon, a substitution, backquotes or a redirection.
  std::string marker = stubs.Path("x");
  std::vector<std::string> args = {
      "two words",
      "  outer blanks  ",
      "'single quoted'",
      "\"double quoted\"",
      "a;b",
      "; touch " + marker,
      "$(touch " + marker + ")",
      "`touch " + marker + "`",
      "1. State of~~the plants",
      "~",
      "",
      "-c",
      "--flag=1",
      "*",
      "back\\slash",
      "line\nbreak",
      "tab\there",
      "$HOME",
      "> " + marker,
      "Unterstützung ¿Reiniciar?",
  };
  auto [out, err] = RunChildProcess(argv_dump, args);
  ASSERT_THAT(err, IsOk());
  EXPECT_EQ(SplitNul(out), args);
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(RunProgram, NoArgumentsMeansNone) {
  StubDir stubs;
  // The count must be 0, so the program's own name is not passed as an argument. The line break in
  // the result shows that output is not trimmed.
  std::string count = stubs.Script("count", R"(echo "$#")");
  auto [out, err] = RunChildProcess(count, {});
  ASSERT_THAT(err, IsOk());
  EXPECT_EQ(out, "0\n");
}

TEST(RunProgram, CapturesOneMebibyteOfBinaryOutputWhole) {
  StubDir stubs;
  // One mebibyte is more than a pipe holds by default on Linux, so the runner has to read while
  // the child is still writing; waiting for the exit first would block both.
  std::string data(1 << 20, '\0');
  // The i / 251 part shifts the pattern as it goes on, so a lost or repeated block does not line
  // up with the 256-byte cycle of i * 7. NUL and line break bytes occur too.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  std::string data_path = stubs.Path("data.bin");
  std::ofstream(data_path, std::ios::binary)
      .write(data.data(), static_cast<std::streamsize>(data.size()));
  std::string cat = stubs.Script("cat_data", "cat \"$1\"");
  auto [out, err] = RunChildProcess(cat, {data_path});
  ASSERT_THAT(err, IsOk());
  ASSERT_EQ(out.size(), data.size());
  // A plain bool keeps a failure from printing both mebibyte strings.
  EXPECT_TRUE(out == data);
}

TEST(RunProgram, NonZeroStatusIsAnErrorThatKeepsTheOutput) {
  StubDir stubs;
  std::string fail = stubs.Script("fail3", "echo partial\nexit 3");
  auto [out, err] = RunChildProcess(fail, {});
  ASSERT_THAT(err, Not(IsOk()));
  // The message starts with the program exactly as it was passed in, here the full path of the
  // stub.
  EXPECT_EQ(err.message(), fail + ": exit status 3");
  EXPECT_EQ(out, "partial\n");
}

TEST(RunProgram, DeathBySignalIsAnError) {
  StubDir stubs;
  // $$ is the shell's own process id, so the stub kills itself after its first line is written.
  // The run must report the signal and not an exit status, and still return that line.
  std::string killed = stubs.Script("killed", "echo before\nkill -9 $$");
  auto [out, err] = RunChildProcess(killed, {});
  ASSERT_THAT(err, Not(IsOk()));
  EXPECT_EQ(err.message(), killed + ": killed by signal 9");
  EXPECT_EQ(out, "before\n");
}

TEST(RunProgram, MissingProgramIsAStartError) {
  StubDir stubs;
  // A file written through ofstream gets no execute permission, which leads to the third reason in
  // the table although the file exists.
  std::string not_executable = stubs.Path("plain");
  std::ofstream(not_executable) << "echo never\n";
  struct Case {
    std::string program;
    std::string reason;
  };
  // The cases are a path that does not exist, a bare name that the search does not find, and a
  // file that may not be executed. Each one fails before any program code runs, hence the empty
  // output.
  for (const Case& c : {Case{stubs.Path("absent"), "No such file or directory"},
                        Case{"ctl-no-such-program-on-path", "No such file or directory"},
                        Case{not_executable, "Permission denied"}}) {
    auto [out, err] = RunChildProcess(c.program, {"arg"});
    ASSERT_THAT(err, Not(IsOk())) << c.program;
    EXPECT_EQ(err.message(), c.program + ": cannot start: " + c.reason);
    EXPECT_EQ(out, "");
  }
}

TEST(RunProgram, NameWithoutSlashIsFoundThroughTheSearchPath) {
  StubDir first;
  StubDir second;
  first.Script("ctl-stub-hello", "echo first");
  second.Script("ctl-stub-hello", "echo second");
  second.Script("ctl-stub-only-second", "echo only-second");
  // The first directory wins for the name both hold, and the search goes on to the second for the
  // name only it holds. Being declared after both StubDirs, the guard restores PATH before they
  // are destroyed.
  ScopedPath path(first.dir().string() + ":" + second.dir().string() + ":/usr/bin:/bin");

  auto [out, err] = RunChildProcess("ctl-stub-hello", {});
  ASSERT_THAT(err, IsOk());
  EXPECT_EQ(out, "first\n");
  auto [out2, err2] = RunChildProcess("ctl-stub-only-second", {});
  ASSERT_THAT(err2, IsOk());
  EXPECT_EQ(out2, "only-second\n");
}

TEST(RunProgram, NoArgumentAppearsInAnyErrorText) {
  StubDir stubs;
  const std::string secret = "PW:S3cr3t-Key";
  // The stubs print the secret on both streams before failing, so an error text that quoted the
  // output would be caught as well as one that quoted the arguments.
  std::string echo_fail = stubs.Script("echo_fail", "echo \"$@\"; echo \"$@\" >&2; exit 1");
  std::string echo_kill = stubs.Script("echo_kill", "echo \"$@\" >&2; kill -15 $$");
  for (const std::string& program :
       {echo_fail, echo_kill, stubs.Path("absent"), std::string("ctl-no-such-program-on-path")}) {
    auto [out, err] = RunChildProcess(program, {"-m", secret});
    ASSERT_THAT(err, Not(IsOk())) << program;
    EXPECT_EQ(err.message().find(secret), std::string::npos) << err.message();
    EXPECT_NE(err.message().find(program), std::string::npos) << err.message();
  }
  // An argument with a NUL byte is refused before anything runs; the text
  // still names no argument.
  auto [out, err] = RunChildProcess(echo_fail, {secret + std::string(1, '\0') + "tail"});
  ASSERT_THAT(err, Not(IsOk()));
  // Searches for just the middle of the secret, so that a shortened quotation of the argument is
  // found too.
  EXPECT_EQ(err.message().find("S3cr3t"), std::string::npos) << err.message();
}

TEST(RunProgram, StandardErrorIsNotCapturedAndStandardInputIsDevNull) {
  StubDir stubs;
  // cat ends at once because /dev/null is at its end; an inherited terminal could keep it waiting.
  // It adds nothing to the output, so the link target of descriptor 0 is the one line captured.
  std::string prog = stubs.Script("streams", "echo to-stderr >&2\ncat\nreadlink /proc/self/fd/0");
  auto [out, err] = RunChildProcess(prog, {});
  ASSERT_THAT(err, IsOk());
  EXPECT_EQ(out, "/dev/null\n");
}

// A run on this thread ends while a child started on another thread lives on.
TEST(RunProgram, RunEndsWhileAnotherThreadsChildLives) {
  StubDir stubs;
  std::string started = stubs.Fifo("started");
  std::string release = stubs.Fifo("release");
  // Two named pipes fix the order without sleeping: the stub reports on the first that it runs,
  // then waits on the second until the test lets it go.
  std::string blocker =
      stubs.Script("blocker", "echo started > \"$1\"\nread line < \"$2\"\necho \"released $line\"");
  std::string quick = stubs.Script("quick", "echo quick");

  // Written by the other thread and read here only after join, so it needs no lock.
  lib_util::process::RunResult blocked;
  std::thread other([&] { blocked = RunChildProcess(blocker, {started, release}); });
  EXPECT_EQ(ReadFifo(started), "started\n");  // the other child is running now

  auto [out, err] = RunChildProcess(quick, {});
  EXPECT_THAT(err, IsOk());
  EXPECT_EQ(out, "quick\n");

  WriteFifo(release, "go\n");
  other.join();
  EXPECT_THAT(blocked.err, IsOk());
  EXPECT_EQ(blocked.output, "released go\n");
}

// A child that leaves a process behind holding its output still ends the run.
TEST(RunProgram, RunEndsWhenTheChildEndsEvenIfAGrandchildHoldsTheOutput) {
  StubDir stubs;
  std::string hold = stubs.Fifo("hold");
  // The background subshell inherits the output pipe and waits on the named pipe, so the write end
  // is still open when the parent exits. A runner that read until end of file would hang here,
  // since the subshell is released only after the run returns.
  std::string parent = stubs.Script("parent", "(read x < \"$1\"; echo late) &\necho parent-done");
  auto [out, err] = RunChildProcess(parent, {hold});
  EXPECT_THAT(err, IsOk());
  EXPECT_EQ(out, "parent-done\n");
  WriteFifo(hold, "");  // lets the grandchild end
}

std::set<std::string> OwnPipes() {
  std::set<std::string> pipes;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    // With an error code, a descriptor that closes between listing and reading its link is skipped
    // instead of throwing.
    std::error_code ec;
    auto target = std::filesystem::read_symlink(e.path(), ec);
    if (!ec && target.string().rfind("pipe:", 0) == 0) pipes.insert(target.string());
  }
  return pipes;
}

// Children on several threads at once hold no pipe but their own output.
TEST(RunProgram, ConcurrentChildrenInheritNoOtherPipe) {
  StubDir stubs;
  // The listing is of the program itself after exec: no shell pipe of its own.
  std::string lister = stubs.Script("pipes", "exec ls -l /proc/self/fd");
  // Taken before the threads start; later it could also pick up pipes of runs in progress and so
  // excuse a leaked one.
  const std::set<std::string> before = OwnPipes();  // pipes the test process already had

  constexpr int kThreads = 4;
  constexpr int kRuns = 15;
  // Each thread appends to its own inner vector, and the outer one already has its full size, so
  // no lock is needed.
  std::vector<std::vector<lib_util::process::RunResult>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while the threads run.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRuns; ++i) results[t].push_back(run_program(lister, {}));
    });
  }
  for (auto& th : threads) th.join();

  for (const auto& per_thread : results) {
    for (const auto& r : per_thread) {
      ASSERT_THAT(r.err, IsOk());
      // Lines "... <fd> -> <target>": every pipe but standard output must be
      // one the test process already had before any run.
      std::istringstream lines(r.output);
      std::string line;
      int pipes_seen = 0;
      while (std::getline(lines, line)) {
        size_t arrow = line.find(" -> ");
        if (arrow == std::string::npos) continue;
        std::string target = line.substr(arrow + 4);
        // Takes the word before the arrow: in "... 10:00 1 -> pipe:[5]" the last blank before the
        // arrow precedes the 1, so fd is "1" and target is "pipe:[5]".
        std::string fd =
            line.substr(line.rfind(' ', arrow - 1) + 1, arrow - line.rfind(' ', arrow - 1) - 1);
        if (target.rfind("pipe:", 0) != 0) continue;
        ++pipes_seen;
        if (fd == "1") continue;
        EXPECT_TRUE(before.count(target))
            << "child holds a pipe of a run: fd " << fd << " " << target;
      }
      // Without this, a listing that the loop failed to parse would pass with nothing checked.
      EXPECT_GE(pipes_seen, 1) << r.output;  // its own output pipe at least
    }
  }
}

}  // namespace
}  // namespace lib_util_test
