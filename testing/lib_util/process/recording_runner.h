// RecordingRunner: a test runner for the command layer. While one exists, every
// run_program call of every thread is recorded (program and arguments, in call
// order) and answered as set for that program, and no process is started. A
// program with no answer set succeeds with empty output.
//
//   lib_util::process::RecordingRunner runner;
//   runner.SetAnswer("oled_screen", "drawn\n", 3);  // output, exit status
//   ... code under test ...
//   EXPECT_EQ(runner.Runs()[0].args, (std::vector<std::string>{"-c", "-f0", "-m", "Ok"}));
//
// Errors are those of the real runner (process.h), so code under test sees
// the same texts. One RecordingRunner at a time; its destructor restores the
// real runner. Thread-safe; OnRun's function runs outside the lock, on the
// thread of the run.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lib_util/process/process.h"

namespace lib_util::process {

class RecordingRunner {
 public:
  struct Run {
    std::string program;
    std::vector<std::string> args;
  };

  RecordingRunner();
  ~RecordingRunner();
  RecordingRunner(const RecordingRunner&) = delete;
  RecordingRunner& operator=(const RecordingRunner&) = delete;

  // Runs of `program` answer `output`, and fail with ExitStatusError when
  // `status` is not 0.
  void SetAnswer(const std::string& program, std::string output, int status = 0);
  // Runs of `program` fail to start (StartError with `reason`), with no output.
  void SetStartFailure(const std::string& program,
                       std::string reason = "No such file or directory");
  // From now on `fn` sees each run with its answer, once answered (e.g. to
  // print it); empty: none.
  void OnRun(std::function<void(const Run&, const RunResult&)> fn);

  // Every run so far, in call order.
  std::vector<Run> Runs() const;
  // The runs of one program, in call order.
  std::vector<Run> RunsOf(const std::string& program) const;
  void Clear();

 private:
  struct Answer {
    std::string output;
    int status = 0;
    bool start_fails = false;
    std::string reason;
  };
  struct State {
    mutable std::mutex mu;
    std::vector<Run> runs;
    std::map<std::string, Answer> answers;
    std::function<void(const Run&, const RunResult&)> on_run;
  };
  // The answer set for `program`; called under the state's lock.
  static RunResult Answered(const State& state, const std::string& program);

  std::shared_ptr<State> state_;
};

}  // namespace lib_util::process
