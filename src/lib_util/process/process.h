// The command layer: the one way the library runs a system program.
//
// A program is run with an argument vector, never through a shell and never as
// one joined command line, so no argument can change what is run. A program
// name without "/" is found through the search path (PATH); a name with "/" is
// used as it stands. The child's standard input is /dev/null, its standard
// output is captured whole, its standard error goes to /dev/null (so nothing
// the child echoes, such as an argument, lands among the log lines).
//
// Error texts name the program and the outcome (start failure, exit status or
// signal) but never the arguments: an argument may be a secret (the access
// point key on the screen).
//
// Thread-safe: runs on several threads at once are not serialised. The pipes
// are close-on-exec, so a child started by one thread never holds another
// run's pipe open. A run ends when its child ends, even if a grandchild that
// the child left behind still holds the output pipe.
//
// Tests replace the runner (SetRunnerForTest, or the RecordingRunner of the
// controller_testing library) so that no test runs the box's programs.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lib_util/error.h"

namespace lib_util::process {

// What a run answers: the standard output collected (also on failure: all
// that the child wrote before it ended) and the error (empty on success).
struct RunResult {
  std::string output;
  Error err;
};

// Runs `program` with `args` (not including the program name itself) and
// waits for it to end. Success: exit status 0, the output and no error.
// Error: the program could not start, or ended with a non-zero status or by a
// signal; the output collected so far comes with it. Goes through the runner
// installed by SetRunnerForTest when there is one.
RunResult run_program(const std::string& program, const std::vector<std::string>& args);

// The real runner, whatever is installed. For tests of the command layer itself.
RunResult RunChildProcess(const std::string& program, const std::vector<std::string>& args);

// Replaces the runner used by run_program; an empty function restores the real
// one. Thread-safe; a run already under way finishes with the runner it began with.
using Runner =
    std::function<RunResult(const std::string& program, const std::vector<std::string>& args)>;
void SetRunnerForTest(Runner runner);

// The error texts of the command layer, shared with the test runners so that
// both answer alike.
//   StartError("oled_screen", "No such file or directory")
//       -> "oled_screen: cannot start: No such file or directory"
//   ExitStatusError("oled_screen", 3) -> "oled_screen: exit status 3"
//   SignalError("oled_screen", 9)     -> "oled_screen: killed by signal 9"
Error StartError(std::string_view program, std::string_view reason);
Error ExitStatusError(std::string_view program, int status);
Error SignalError(std::string_view program, int signal);

}  // namespace lib_util::process
