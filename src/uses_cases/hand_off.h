// HandOff<T>: a hand-off queue with no buffer. Send waits until a receiver
// has taken its value; Receive waits until a sender offers one. Values are
// taken in the order they were offered.
//
// Safe for concurrent use by any number of senders and receivers. Not
// copyable.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

namespace uses_cases {

template <class T>
class HandOff {
 public:
  HandOff() = default;
  HandOff(const HandOff&) = delete;
  HandOff& operator=(const HandOff&) = delete;

  // Offers `v` and returns once a receiver has taken it.
  void Send(T v) {
    std::unique_lock<std::mutex> lock(mu_);
    ++senders_;
    cv_.wait(lock, [&] { return !slot_.has_value(); });
    slot_.emplace(std::move(v));
    const uint64_t ticket = ++offered_;
    cv_.notify_all();
    cv_.wait(lock, [&] { return taken_ >= ticket; });
    --senders_;
    cv_.notify_all();
  }

  // Waits for a sender and takes its value.
  T Receive() {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [&] { return slot_.has_value(); });
    T v = std::move(*slot_);
    slot_.reset();
    ++taken_;
    cv_.notify_all();
    return v;
  }

  // Number of senders inside Send (waiting to offer or to be taken).
  int WaitingSenders() const {
    std::lock_guard<std::mutex> lock(mu_);
    return senders_;
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::optional<T> slot_;  // the value on offer
  uint64_t offered_ = 0;   // values put on offer so far
  uint64_t taken_ = 0;     // values taken so far
  int senders_ = 0;
};

}  // namespace uses_cases
