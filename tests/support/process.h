// RunProcess: runs a program as a child process for the tests that check
// programs from the outside — feeds its standard input, captures its standard
// output and standard error whole, and reports how it ended.
//
// No shell is involved: `path` is executed directly with `args` as argv[1..].
// Thread-safe: several test threads may run processes at once; every pipe is
// close-on-exec, so no child inherits another run's descriptors.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct ProcessOptions {
  std::string stdin_data;  // written to the child's stdin, then stdin is closed
  std::chrono::milliseconds timeout{
      60000};                    // the child is killed (SIGKILL, whole process group) after this
  std::string cwd;               // empty = inherit
  std::vector<std::string> env;  // extra "NAME=value" entries added to the inherited environment
  bool merge_output = false;  // stdout and stderr into one pipe (result in `out`), for order checks
  std::optional<mode_t> umask;  // umask for the child
};

struct ProcessResult {
  int exit_status = -1;    // exit status when it exited normally, else -1
  int term_signal = 0;     // signal that ended it, else 0
  bool timed_out = false;  // killed because `timeout` passed
  std::string out, err;    // captured standard output and standard error, whole
};

// Runs `path` with `args` and waits for it to end (or for the time-out, after
// which its whole process group is killed). When the program cannot be started
// at all, the answer has exit_status 127 and the reason in `err`.
// An entry of `options.env` replaces an inherited variable of the same name.
ProcessResult RunProcess(const std::string& path,
                         const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

// An argv-style array for exec or posix_spawn: a pointer to each text, then a
// null pointer; valid while `texts` is unchanged.
std::vector<char*> PointersTo(std::vector<std::string>& texts);

}  // namespace test_support
