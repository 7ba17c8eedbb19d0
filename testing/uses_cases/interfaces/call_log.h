// CallLog: the calls a recording stand-in received, in call order, and the
// function that sees each one as it is recorded (RecordingPublisher,
// RecordingSystem). `Call` has an `operation` member, the operation's name.
//
// Thread-safe; the OnCall function runs outside the lock, on the caller's
// thread, so it may read the log.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace interfaces {

template <class Call>
class CallLog {
 public:
  // From now on `fn` sees each call as it is recorded; empty: none.
  void OnCall(std::function<void(const Call&)> fn) {
    std::lock_guard lock(mu_);
    on_call_ = std::move(fn);
  }

  // Records `call`, then shows it to the OnCall function.
  void Add(const Call& call) {
    std::function<void(const Call&)> fn;
    {
      std::lock_guard lock(mu_);
      calls_.push_back(call);
      fn = on_call_;
    }
    if (fn) fn(call);
  }

  // Every call so far, in call order.
  std::vector<Call> All() const {
    std::lock_guard lock(mu_);
    return calls_;
  }

  // The calls of one operation, in call order.
  std::vector<Call> Of(const std::string& operation) const {
    std::lock_guard lock(mu_);
    std::vector<Call> out;
    for (const Call& c : calls_) {
      if (c.operation == operation) out.push_back(c);
    }
    return out;
  }

  void Clear() {
    std::lock_guard lock(mu_);
    calls_.clear();
  }

 private:
  mutable std::mutex mu_;
  std::vector<Call> calls_;
  std::function<void(const Call&)> on_call_;
};

}  // namespace interfaces
