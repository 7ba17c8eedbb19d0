/*
 * Answers the modem operations from one stored status and logs each by name. Setters, queries and
 * operations share their state under mu_, so a new status changes what later operations answer.
 * Callbacks are copied under the lock and called after its release, since they may call back into
 * this modem and the mutex is not recursive.
 */
#include "uses_cases/interfaces/fake_modem.h"

namespace interface_4g {

FakeModem::FakeModem(Interface4GStatus status) : status_(std::move(status)) {}

void FakeModem::SetSignalInfo(Interface4GStatus status) {
  std::lock_guard lock(mu_);
  status_ = std::move(status);
}

void FakeModem::SetUnreadMessages(std::vector<entities::Message> messages) {
  std::lock_guard lock(mu_);
  unread_ = std::move(messages);
}

void FakeModem::OnSignalInfo(std::function<void(const Interface4GStatus&)> fn) {
  std::lock_guard lock(mu_);
  on_signal_info_ = std::move(fn);
}

int FakeModem::SignalInfoCalls() const {
  std::lock_guard lock(mu_);
  return signal_info_calls_;
}

std::vector<std::string> FakeModem::Calls() const {
  std::lock_guard lock(mu_);
  return calls_;
}

std::vector<std::pair<std::string, std::string>> FakeModem::SentSMS() const {
  std::lock_guard lock(mu_);
  return sent_;
}

std::vector<int> FakeModem::DeletedMessages() const {
  std::lock_guard lock(mu_);
  return deleted_;
}

// The listener may answer through the modem it is given, for example with DeleteMessage or
// SendSMS, and those calls are logged. The delivery itself is not logged and does not touch the
// unread list.
bool FakeModem::Deliver(const entities::Message& message) {
  SMSCallback cb;
  {
    std::lock_guard lock(mu_);
    cb = listener_;
  }
  if (!cb) return false;
  cb(message, *this);
  return true;
}

lib_util::Error FakeModem::DeleteMessage(int index) {
  std::lock_guard lock(mu_);
  calls_.push_back("DeleteMessage");
  // The index is recorded even when the status carries an error. The unread list stays as it was,
  // so QueryUnreadMessages goes on answering the message until SetUnreadMessages changes the list.
  deleted_.push_back(index);
  return status_.Err;
}

lib_util::Result<std::string> FakeModem::GetNetworkName() {
  std::lock_guard lock(mu_);
  calls_.push_back("GetNetworkName");
  // The name is filled in even when Err is set, so both reach the caller.
  return {status_.NetworkName, status_.Err};
}

Interface4GStatus FakeModem::GetSignalInfo() {
  std::function<void(const Interface4GStatus&)> fn;
  Interface4GStatus status;
  {
    std::lock_guard lock(mu_);
    calls_.push_back("GetSignalInfo");
    ++signal_info_calls_;
    // Copied in the same locked step as the count, so the function and the caller see the same
    // status even if SetSignalInfo runs in between.
    status = status_;
    fn = on_signal_info_;
  }
  if (fn) fn(status);
  return status;
}

lib_util::Result<std::int8_t> FakeModem::GetSignalLevel() {
  std::lock_guard lock(mu_);
  calls_.push_back("GetSignalLevel");
  return {status_.Level, status_.Err};
}

lib_util::Result<std::vector<entities::Message>> FakeModem::QueryUnreadMessages() {
  std::lock_guard lock(mu_);
  calls_.push_back("QueryUnreadMessages");
  return {unread_, status_.Err};
}

lib_util::Error FakeModem::SendSMS(const std::string& phoneNumber, const std::string& text) {
  std::lock_guard lock(mu_);
  calls_.push_back("SendSMS");
  // Lists attempts, not successes: a message answered with an error is here too.
  sent_.emplace_back(phoneNumber, text);
  return status_.Err;
}

void FakeModem::StartSMSListener(SMSCallback callback) {
  std::lock_guard lock(mu_);
  calls_.push_back("StartSMSListener");
  // A later listener replaces the earlier one, and an empty callback makes Deliver answer false.
  listener_ = std::move(callback);
}

}  // namespace interface_4g
