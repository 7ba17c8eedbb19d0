/*
 * Installs a lambda as the process runner, which records each run, looks up the answer by program
 * name and returns it. The setters, the queries and that lambda meet in one State guarded by its
 * mutex.
 */
#include "lib_util/process/recording_runner.h"

namespace lib_util::process {

RecordingRunner::RecordingRunner() : state_(std::make_shared<State>()) {
  // The runner holds the state too, so a run still under way on another
  // thread when this object goes stays valid.
  std::shared_ptr<State> state = state_;
  SetRunnerForTest([state](const std::string& program, const std::vector<std::string>& args) {
    Run run{program, args};
    RunResult r;
    std::function<void(const Run&, const RunResult&)> fn;
    {
      // One lock covers the recording, the answer and the copy of the function, so a setter on
      // another thread takes effect wholly before or wholly after this step.
      std::lock_guard<std::mutex> lock(state->mu);
      state->runs.push_back(run);
      r = Answered(*state, program);
      fn = state->on_run;
    }
    // Called after the lock is released, so it may use Runs or SetAnswer without deadlocking. The
    // result is already fixed, so an answer changed here counts from the next run on.
    if (fn) fn(run, r);
    return r;
  });
}

RunResult RecordingRunner::Answered(const State& state, const std::string& program) {
  auto it = state.answers.find(program);
  if (it == state.answers.end()) return RunResult{};
  const Answer& a = it->second;
  if (a.start_fails) return RunResult{"", StartError(program, a.reason)};
  RunResult r{a.output, Error()};
  // The output stays beside the error: an answer of "drawn\n" with status 3 gives both the text
  // and the ExitStatusError.
  if (a.status != 0) r.err = ExitStatusError(program, a.status);
  return r;
}

RecordingRunner::~RecordingRunner() { SetRunnerForTest(nullptr); }

void RecordingRunner::SetAnswer(const std::string& program, std::string output, int status) {
  std::lock_guard<std::mutex> lock(state_->mu);
  // The whole entry is replaced, so this also ends an earlier SetStartFailure for the program, and
  // the reverse holds too.
  state_->answers[program] = Answer{std::move(output), status, false, ""};
}

void RecordingRunner::SetStartFailure(const std::string& program, std::string reason) {
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->answers[program] = Answer{"", 0, true, std::move(reason)};
}

void RecordingRunner::OnRun(std::function<void(const Run&, const RunResult&)> fn) {
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->on_run = std::move(fn);
}

std::vector<RecordingRunner::Run> RecordingRunner::Runs() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->runs;
}

std::vector<RecordingRunner::Run> RecordingRunner::RunsOf(const std::string& program) const {
  std::lock_guard<std::mutex> lock(state_->mu);
  std::vector<Run> out;
  for (const auto& r : state_->runs) {
    if (r.program == program) out.push_back(r);
  }
  return out;
}

void RecordingRunner::Clear() {
  std::lock_guard<std::mutex> lock(state_->mu);
  // Forgets the runs only; the answers and OnRun's function stay in force.
  state_->runs.clear();
}

}  // namespace lib_util::process
