// RecordingPublisher: a RemotePublisher that records every call (all fifteen
// operations), in call order, and sends nothing. Every operation with an error
// result answers the error set by SetError (none at first); GetIsConnected
// answers SetConnected's value (true at first).
//
//   interfaces::RecordingPublisher publisher;
//   hardware::LedsBlinking("measure", card, {}, publisher);
//   EXPECT_EQ(publisher.CallsOf("PublishFirmware")[0].PayloadText(), R"({"blink_led_all":true})");
//
// Safe for concurrent access from multiple threads (a page and the standby
// task may share one). The OnCall function runs outside the lock, on the
// caller's thread.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "lib_util/error.h"
#include "uses_cases/interfaces/call_log.h"
#include "uses_cases/interfaces/remote_publisher.h"

namespace interfaces {

// One call the publisher received.
struct Publication {
  std::string operation;  // the operation's name, e.g. "PublishFirmware"
  // PublishFirmware / PublishGeneric: the topic; PublishOffset: the id; else empty.
  std::string topic;
  // PublishFirmware / PublishGeneric / ProcessAck: the bytes given, unchanged;
  // a Publish<Record>: the record's JSON form (compact); else empty.
  Bytes payload;

  std::string PayloadText() const { return std::string(payload.begin(), payload.end()); }
};

class RecordingPublisher : public RemotePublisher {
 public:
  RecordingPublisher() = default;
  RecordingPublisher(const RecordingPublisher&) = delete;
  RecordingPublisher& operator=(const RecordingPublisher&) = delete;

  void SetError(Error err);
  void SetConnected(bool connected);
  // From now on `fn` sees each call as it is recorded, before it answers
  // (e.g. to print it); empty: none.
  void OnCall(std::function<void(const Publication&)> fn) { log_.OnCall(std::move(fn)); }

  // Every call so far, in call order.
  std::vector<Publication> Calls() const { return log_.All(); }
  // The calls of one operation, in call order.
  std::vector<Publication> CallsOf(const std::string& operation) const {
    return log_.Of(operation);
  }
  void Clear() { log_.Clear(); }

  void CloseClientConnection() override;
  bool GetIsConnected() override;
  Error ProcessAck(const Bytes& ack) override;
  Error PublishAlarm(const entities::Alarm& alarm) override;
  Error PublishAverageOutputData(const entities::AverageOutputDataUnit& data) override;
  Error PublishConnectionCurrentStatus(const entities::CurrentConnectionStatus& status) override;
  Error PublishDevice(const entities::IDevice& device) override;
  Error PublishEvent(const entities::Event& event) override;
  Error PublishFirmware(const std::string& topic, const Bytes& payload) override;
  Error PublishGeneric(const std::string& topic, const Bytes& payload) override;
  Error PublishGpioDataSent(const entities::ModuleGPIO& gpio) override;
  Error PublishOffset(const std::string& id, const entities::GaugeOffset& offset) override;
  Error PublishOutputData(const entities::OutputDataUnit& data) override;
  Error PublishProgression(const entities::RecalReappProgression& progression) override;
  Error PublishUnit(const entities::Unit& unit) override;

 private:
  // Records the call, shows it to the OnCall function and answers the error set.
  Error Record(Publication p);
  // The same for an operation that answers no error: a configured one is dropped.
  void RecordOnly(Publication call);

  CallLog<Publication> log_;
  mutable std::mutex mu_;  // guards the answers below
  Error err_;
  bool connected_ = true;
};

}  // namespace interfaces
