/*
 * Registers itself as a log sink for its lifetime and keeps each record given to Add in one
 * vector. The queries scan that vector under the mutex and return copies or plain values, so a
 * result does not change when other threads log later.
 */
#include "lib_util/log/capture_sink.h"

namespace lib_util::log {

CaptureSink::CaptureSink() { AddSink(this); }

CaptureSink::~CaptureSink() { RemoveSink(this); }

void CaptureSink::Add(Level level, std::string_view message) {
  std::lock_guard<std::mutex> lock(mu_);
  // The message arrives as a view, so its text is copied to outlive the call.
  records_.push_back(LogRecord{level, std::string(message)});
}

std::vector<LogRecord> CaptureSink::Records() const {
  std::lock_guard<std::mutex> lock(mu_);
  return records_;
}

std::vector<std::string> CaptureSink::Messages(Level level) const {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<std::string> out;
  for (const auto& r : records_)
    if (r.level == level) out.push_back(r.message);
  return out;
}

std::vector<std::string> CaptureSink::MessagesUpTo(Level level) const {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<std::string> out;
  // A smaller level number counts as more severe, so the level asked for is an inclusive upper
  // bound.
  for (const auto& r : records_)
    if (static_cast<int>(r.level) <= static_cast<int>(level)) out.push_back(r.message);
  return out;
}

int CaptureSink::Count(Level level, std::string_view message) const {
  std::lock_guard<std::mutex> lock(mu_);
  int n = 0;
  for (const auto& r : records_)
    if (r.level == level && r.message == message) ++n;
  return n;
}

bool CaptureSink::AnyContains(std::string_view needle) const {
  std::lock_guard<std::mutex> lock(mu_);
  // An empty needle matches every record, so the answer is then whether there is one at all.
  for (const auto& r : records_)
    if (r.message.find(needle) != std::string::npos) return true;
  return false;
}

void CaptureSink::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  records_.clear();
}

}  // namespace lib_util::log
