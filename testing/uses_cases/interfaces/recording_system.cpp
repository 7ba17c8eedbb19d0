/*
 * Answers the system operations from values a test sets beforehand and keeps a log of the calls.
 * Each operation goes through Record, directly or by way of RecordOnly, which looks up the error
 * set under the operation's name and then adds the call to the log. The setters and the answers
 * share one mutex, held just long enough to copy a value in or out.
 */
#include "uses_cases/interfaces/recording_system.h"

namespace interfaces {

void RecordingSystem::SetMounted(bool mounted, std::string text) {
  std::lock_guard lock(mu_);
  mounted_ = mounted;
  mounted_text_ = std::move(text);
}

void RecordingSystem::SetMvError(Error err) { SetError("ExecuteMv", std::move(err)); }

void RecordingSystem::OnExecuteMv(std::function<Error(const std::vector<std::string>&)> fn) {
  std::lock_guard lock(mu_);
  on_mv_ = std::move(fn);
}

void RecordingSystem::SetUsbDevices(std::map<std::string, std::string> devices) {
  std::lock_guard lock(mu_);
  devices_ = std::move(devices);
}

void RecordingSystem::SetError(const std::string& operation, Error err) {
  std::lock_guard lock(mu_);
  errors_[operation] = std::move(err);
}

lib_util::Error RecordingSystem::Record(SystemCall call) {
  Error err;
  {
    // The error is copied before the call is logged, so an OnCall function that calls SetError
    // changes the next answer, not this one.
    std::lock_guard lock(mu_);
    auto it = errors_.find(call.operation);
    if (it != errors_.end()) err = it->second;
  }
  log_.Add(call);
  return err;
}

void RecordingSystem::RecordOnly(SystemCall call) {
  lib_util::IgnoreError(Record(std::move(call)), "the operation answers no error");
}

lib_util::Error RecordingSystem::DisplayMessage(const std::string& message) {
  return Record({"DisplayMessage", {message}});
}

lib_util::Error RecordingSystem::ExecuteMv(const std::vector<std::string>& names) {
  Error err = Record({"ExecuteMv", names});
  std::function<Error(const std::vector<std::string>&)> fn;
  {
    // Copied so that it runs with mu_ free and may call the setters itself. Its answer replaces
    // the error set, even when it answers none.
    std::lock_guard lock(mu_);
    fn = on_mv_;
  }
  return fn ? fn(names) : err;
}

lib_util::Error RecordingSystem::ExecuteUmount() { return Record({"ExecuteUmount", {}}); }

lib_util::Result<std::map<std::string, std::string>> RecordingSystem::GetUsbDevices() {
  Error err = Record({"GetUsbDevices", {}});
  // Locked after Record has returned: Record takes mu_ itself, and one thread cannot lock a
  // std::mutex twice.
  std::lock_guard lock(mu_);
  return {devices_, err};
}

std::pair<std::string, bool> RecordingSystem::HasUsbAlreadyMounted() {
  RecordOnly({"HasUsbAlreadyMounted", {}});
  std::lock_guard lock(mu_);
  return {mounted_text_, mounted_};
}

bool RecordingSystem::IsUsbAlreadyMounted(const std::string& device) {
  RecordOnly({"IsUsbAlreadyMounted", {device}});
  std::lock_guard lock(mu_);
  return mounted_;
}

lib_util::Error RecordingSystem::RebootDevice(const std::string& message) {
  return Record({"RebootDevice", {message}});
}

}  // namespace interfaces
