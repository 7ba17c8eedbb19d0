// RecordingSystem: a System (and so a Mount) that records every call, in call
// order, and touches nothing. Answers, as set:
//   HasUsbAlreadyMounted -> {text, mounted}, IsUsbAlreadyMounted -> mounted
//       (SetMounted; not mounted with an empty text at first);
//   ExecuteMv -> OnExecuteMv's function when one is set (it sees the names at
//       the moment of the move, e.g. to check the exported files, or to move
//       them), else the error of SetMvError / SetError("ExecuteMv", ...);
//   GetUsbDevices -> SetUsbDevices's map, with SetError("GetUsbDevices", ...);
//   DisplayMessage, ExecuteUmount, RebootDevice -> SetError(operation, ...).
// Errors not set are none.
//
//   auto system = std::make_shared<interfaces::RecordingSystem>();
//   system->SetMounted(false, "No USB key");   // HasUsbAlreadyMounted -> {"No USB key", false}
//   system->SetMvError(lib_util::Error("mv: disk full"));
//   interfaces::Mount& mount = *system;        // a System serves as a Mount
//
// Safe for concurrent access from multiple threads. The functions of OnCall
// and OnExecuteMv run outside the lock, on the caller's thread.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "lib_util/error.h"
#include "uses_cases/interfaces/call_log.h"
#include "uses_cases/interfaces/system.h"

namespace interfaces {

// One call the system service received: the operation's name and its text
// arguments (DisplayMessage / RebootDevice: the message; ExecuteMv: the names;
// IsUsbAlreadyMounted: the device; else none).
struct SystemCall {
  std::string operation;
  std::vector<std::string> args;
};

class RecordingSystem : public System {
 public:
  RecordingSystem() = default;
  RecordingSystem(const RecordingSystem&) = delete;
  RecordingSystem& operator=(const RecordingSystem&) = delete;

  void SetMounted(bool mounted, std::string text = "");
  void SetMvError(Error err);
  void OnExecuteMv(std::function<Error(const std::vector<std::string>& names)> fn);
  void SetUsbDevices(std::map<std::string, std::string> devices);
  // The error answered by `operation` (one of the five with an error result).
  void SetError(const std::string& operation, Error err);
  // From now on `fn` sees each call as it is recorded, before it answers
  // (e.g. to print it); empty: none.
  void OnCall(std::function<void(const SystemCall&)> fn) { log_.OnCall(std::move(fn)); }

  // Every call so far, in call order.
  std::vector<SystemCall> Calls() const { return log_.All(); }
  // The calls of one operation, in call order.
  std::vector<SystemCall> CallsOf(const std::string& operation) const { return log_.Of(operation); }
  void Clear() { log_.Clear(); }

  Error DisplayMessage(const std::string& message) override;
  Error ExecuteMv(const std::vector<std::string>& names) override;
  Error ExecuteUmount() override;
  lib_util::Result<std::map<std::string, std::string>> GetUsbDevices() override;
  std::pair<std::string, bool> HasUsbAlreadyMounted() override;
  bool IsUsbAlreadyMounted(const std::string& device) override;
  Error RebootDevice(const std::string& message) override;

 private:
  // Records the call, shows it to the OnCall function and answers the error
  // set for its operation.
  Error Record(SystemCall call);
  // The same for an operation that answers no error: a configured one is dropped.
  void RecordOnly(SystemCall call);

  CallLog<SystemCall> log_;
  mutable std::mutex mu_;  // guards the answers below
  std::map<std::string, Error> errors_;
  bool mounted_ = false;
  std::string mounted_text_;
  std::map<std::string, std::string> devices_;
  std::function<Error(const std::vector<std::string>&)> on_mv_;
};

}  // namespace interfaces
