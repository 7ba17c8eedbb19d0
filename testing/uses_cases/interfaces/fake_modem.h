// FakeModem: a ModemInterface answering from a given status. GetSignalInfo
// answers a copy of the status (its Err included) and is counted. The other
// operations answer from it too: GetNetworkName {NetworkName, Err},
// GetSignalLevel {Level, Err}, QueryUnreadMessages {SetUnreadMessages's list,
// Err}, DeleteMessage / SendSMS Err. StartSMSListener keeps the callback,
// which Deliver calls with this modem. Every call's name is recorded in Calls().
//
//   auto modem = std::make_shared<interface_4g::FakeModem>(interface_4g::Interface4GStatus(
//       "208010000000001", 80, true, "8933000000000000001", "Net"));
//   interface_4g::ModemHandle handle = modem;   // ... code under test ...
//   EXPECT_EQ(modem->SignalInfoCalls(), 1);
//
// Safe for concurrent access from multiple threads. The callbacks (the
// listener, OnSignalInfo's function) run outside the lock, on the caller's
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "entities/interface_4g_status.h"
#include "lib_util/error.h"
#include "uses_cases/interfaces/modem_interface.h"

namespace interface_4g {

class FakeModem : public ModemInterface {
 public:
  explicit FakeModem(Interface4GStatus status = {});
  FakeModem(const FakeModem&) = delete;
  FakeModem& operator=(const FakeModem&) = delete;

  void SetSignalInfo(Interface4GStatus status);
  void SetUnreadMessages(std::vector<entities::Message> messages);
  // From now on `fn` sees each status GetSignalInfo answers (e.g. to print
  // it); empty: none.
  void OnSignalInfo(std::function<void(const Interface4GStatus&)> fn);

  int SignalInfoCalls() const;
  // Names of the operations called so far, in call order.
  std::vector<std::string> Calls() const;
  // (phone number, text) of each SendSMS; index of each DeleteMessage.
  std::vector<std::pair<std::string, std::string>> SentSMS() const;
  std::vector<int> DeletedMessages() const;
  // Hands `message` to the listener's callback, if one was started; answers
  // whether there was one.
  bool Deliver(const entities::Message& message);

  Error DeleteMessage(int index) override;
  lib_util::Result<std::string> GetNetworkName() override;
  Interface4GStatus GetSignalInfo() override;
  lib_util::Result<std::int8_t> GetSignalLevel() override;
  lib_util::Result<std::vector<entities::Message>> QueryUnreadMessages() override;
  Error SendSMS(const std::string& phoneNumber, const std::string& text) override;
  void StartSMSListener(SMSCallback callback) override;

 private:
  mutable std::mutex mu_;
  Interface4GStatus status_;
  std::vector<entities::Message> unread_;
  std::vector<std::string> calls_;
  int signal_info_calls_ = 0;
  std::vector<std::pair<std::string, std::string>> sent_;
  std::vector<int> deleted_;
  SMSCallback listener_;
  std::function<void(const Interface4GStatus&)> on_signal_info_;
};

}  // namespace interface_4g
