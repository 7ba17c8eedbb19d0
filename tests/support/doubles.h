// Test doubles of the services the library uses but does not implement: the
// remote publisher, the system/USB-key service and the 4G modem. Each records
// what it is asked, in call order, and answers as the test sets it; nothing
// leaves the process.
//
//   test_support::RecordingPublisher publisher;
//   hardware::LedsBlinking("measure", card, {}, publisher);
//   EXPECT_EQ(publisher.CallsOf("PublishFirmware")[0].PayloadText(), R"({"blink_led_all":true})");
//
//   auto system = std::make_shared<test_support::RecordingSystem>();
//   system->SetMounted(false, "No USB key");        // HasUsbAlreadyMounted -> {"No USB key",
//   false} system->SetMvError(lib_util::Error("mv: disk full")); interfaces::Mount& mount =
//   *system;             // a System serves as a Mount
//
//   auto modem = std::make_shared<test_support::FakeModem>(
//       interface_4g::Interface4GStatus("208010000000001", 80, true, "8933000000000000001",
//       "Net"));
//   interface_4g::ModemHandle handle = modem;       // ... code under test ...
//   EXPECT_EQ(modem->SignalInfoCalls(), 1);
//
// Every double is safe for concurrent access from multiple threads (a page and
// the standby task may share one). Callbacks a test installs run outside the
// double's lock, on the caller's thread.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "entities/interface_4g_status.h"
#include "lib_util/error.h"
#include "uses_cases/interfaces/modem_interface.h"
#include "uses_cases/interfaces/remote_publisher.h"
#include "uses_cases/interfaces/system.h"

namespace test_support {

// One call the publisher received.
struct Publication {
  std::string operation;  // the operation's name, e.g. "PublishFirmware"
  // PublishFirmware / PublishGeneric: the topic; PublishOffset: the id; else empty.
  std::string topic;
  // PublishFirmware / PublishGeneric / ProcessAck: the bytes given, unchanged;
  // a Publish<Record>: the record's JSON form (compact); else empty.
  interfaces::Bytes payload;

  std::string PayloadText() const { return std::string(payload.begin(), payload.end()); }
};

// RemotePublisher that records every call (all fifteen operations) and sends
// nothing. Every operation with an error result answers the error set by
// SetError (none at first); GetIsConnected answers SetConnected's value (true
// at first).
class RecordingPublisher : public interfaces::RemotePublisher {
 public:
  RecordingPublisher() = default;
  RecordingPublisher(const RecordingPublisher&) = delete;
  RecordingPublisher& operator=(const RecordingPublisher&) = delete;

  void SetError(Error err);
  void SetConnected(bool connected);

  // Every call so far, in call order.
  std::vector<Publication> Calls() const;
  // The calls of one operation, in call order.
  std::vector<Publication> CallsOf(const std::string& operation) const;
  void Clear();

  void CloseClientConnection() override;
  bool GetIsConnected() override;
  Error ProcessAck(const interfaces::Bytes& ack) override;
  Error PublishAlarm(const entities::Alarm& alarm) override;
  Error PublishAverageOutputData(const entities::AverageOutputDataUnit& data) override;
  Error PublishConnectionCurrentStatus(const entities::CurrentConnectionStatus& status) override;
  Error PublishDevice(const entities::IDevice& device) override;
  Error PublishEvent(const entities::Event& event) override;
  Error PublishFirmware(const std::string& topic, const interfaces::Bytes& payload) override;
  Error PublishGeneric(const std::string& topic, const interfaces::Bytes& payload) override;
  Error PublishGpioDataSent(const entities::ModuleGPIO& gpio) override;
  Error PublishOffset(const std::string& id, const entities::GaugeOffset& offset) override;
  Error PublishOutputData(const entities::OutputDataUnit& data) override;
  Error PublishProgression(const entities::RecalReappProgression& progression) override;
  Error PublishUnit(const entities::Unit& unit) override;

 private:
  Error Record(Publication p);

  mutable std::mutex mu_;
  std::vector<Publication> calls_;
  Error err_;
  bool connected_ = true;
};

// One call the system service received: the operation's name and its text
// arguments (DisplayMessage / RebootDevice: the message; ExecuteMv: the names;
// IsUsbAlreadyMounted: the device; else none).
struct SystemCall {
  std::string operation;
  std::vector<std::string> args;
};

// System (and so Mount) that records every call and touches nothing.
// Answers, as set:
//   HasUsbAlreadyMounted -> {text, mounted}, IsUsbAlreadyMounted -> mounted
//       (SetMounted; not mounted with an empty text at first);
//   ExecuteMv -> OnExecuteMv's function when one is set (it sees the names at
//       the moment of the move, e.g. to check the exported files), else the
//       error of SetMvError / SetError("ExecuteMv", ...);
//   GetUsbDevices -> SetUsbDevices's map, with SetError("GetUsbDevices", ...);
//   DisplayMessage, ExecuteUmount, RebootDevice -> SetError(operation, ...).
// Errors not set are none.
class RecordingSystem : public interfaces::System {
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

  std::vector<SystemCall> Calls() const;
  std::vector<SystemCall> CallsOf(const std::string& operation) const;
  void Clear();

  Error DisplayMessage(const std::string& message) override;
  Error ExecuteMv(const std::vector<std::string>& names) override;
  Error ExecuteUmount() override;
  lib_util::Result<std::map<std::string, std::string>> GetUsbDevices() override;
  std::pair<std::string, bool> HasUsbAlreadyMounted() override;
  bool IsUsbAlreadyMounted(const std::string& device) override;
  Error RebootDevice(const std::string& message) override;

 private:
  // Records the call and answers the error set for its operation.
  Error Record(SystemCall call);

  mutable std::mutex mu_;
  std::vector<SystemCall> calls_;
  std::map<std::string, Error> errors_;
  bool mounted_ = false;
  std::string mounted_text_;
  std::map<std::string, std::string> devices_;
  std::function<Error(const std::vector<std::string>&)> on_mv_;
};

// ModemInterface answering from a given status. GetSignalInfo answers a copy
// of the status (its Err included) and is counted. The other operations
// answer from it too: GetNetworkName {NetworkName, Err}, GetSignalLevel
// {Level, Err}, QueryUnreadMessages {SetUnreadMessages's list, Err},
// DeleteMessage / SendSMS Err. StartSMSListener keeps the callback, which
// Deliver calls with this modem. Every call's name is recorded in Calls().
class FakeModem : public interface_4g::ModemInterface {
 public:
  explicit FakeModem(interface_4g::Interface4GStatus status = {});
  FakeModem(const FakeModem&) = delete;
  FakeModem& operator=(const FakeModem&) = delete;

  void SetSignalInfo(interface_4g::Interface4GStatus status);
  void SetUnreadMessages(std::vector<entities::Message> messages);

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
  interface_4g::Interface4GStatus GetSignalInfo() override;
  lib_util::Result<std::int8_t> GetSignalLevel() override;
  lib_util::Result<std::vector<entities::Message>> QueryUnreadMessages() override;
  Error SendSMS(const std::string& phoneNumber, const std::string& text) override;
  void StartSMSListener(interface_4g::SMSCallback callback) override;

 private:
  mutable std::mutex mu_;
  interface_4g::Interface4GStatus status_;
  std::vector<entities::Message> unread_;
  std::vector<std::string> calls_;
  int signal_info_calls_ = 0;
  std::vector<std::pair<std::string, std::string>> sent_;
  std::vector<int> deleted_;
  interface_4g::SMSCallback listener_;
};

}  // namespace test_support
