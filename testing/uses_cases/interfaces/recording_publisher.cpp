/*
 * Turns each publisher operation into a Publication made of its name, a topic or id where it has
 * one, and the payload bytes, and adds it to log_. Entities are first serialized to JSON, while
 * raw payloads are kept as given. Operations that answer an error go through Record, which returns
 * the one set by SetError; the others go through RecordOnly. mu_ guards only the error and the
 * connected flag, as log_ has its own lock.
 */
#include "uses_cases/interfaces/recording_publisher.h"

#include <nlohmann/json.hpp>

#include "lib_util/record/record.h"

namespace interfaces {
namespace {

// dump() without arguments writes compact JSON with no added whitespace, so a test should compare
// with that form or parse the bytes.
template <class R>
Bytes JsonBytes(const R& record) {
  return BytesOf(lib_util::record::ToJson(record).dump());
}

}  // namespace

void RecordingPublisher::SetError(Error err) {
  std::lock_guard lock(mu_);
  err_ = std::move(err);
}

void RecordingPublisher::SetConnected(bool connected) {
  std::lock_guard lock(mu_);
  connected_ = connected;
}

lib_util::Error RecordingPublisher::Record(Publication p) {
  Error err;
  {
    std::lock_guard lock(mu_);
    err = err_;
  }
  // Done with mu_ released, because the log's OnCall function runs inside Add and may call
  // SetError. The error was read before that, so such a change applies from the next call on.
  log_.Add(p);
  return err;
}

void RecordingPublisher::RecordOnly(Publication call) {
  // An error set by SetError is dropped here, so it does not reach callers of these operations.
  lib_util::IgnoreError(Record(std::move(call)), "the operation answers no error");
}

void RecordingPublisher::CloseClientConnection() { RecordOnly({"CloseClientConnection", "", {}}); }

bool RecordingPublisher::GetIsConnected() {
  // Must come before the lock, since Record takes mu_ itself and would deadlock. An OnCall
  // function that calls SetConnected here still changes this answer.
  RecordOnly({"GetIsConnected", "", {}});
  std::lock_guard lock(mu_);
  return connected_;
}

lib_util::Error RecordingPublisher::ProcessAck(const Bytes& ack) {
  return Record({"ProcessAck", "", ack});
}
lib_util::Error RecordingPublisher::PublishAlarm(const entities::Alarm& alarm) {
  return Record({"PublishAlarm", "", JsonBytes(alarm)});
}
lib_util::Error RecordingPublisher::PublishAverageOutputData(
    const entities::AverageOutputDataUnit& data) {
  return Record({"PublishAverageOutputData", "", JsonBytes(data)});
}
lib_util::Error RecordingPublisher::PublishConnectionCurrentStatus(
    const entities::CurrentConnectionStatus& status) {
  return Record({"PublishConnectionCurrentStatus", "", JsonBytes(status)});
}
lib_util::Error RecordingPublisher::PublishDevice(const entities::IDevice& device) {
  // A device is serialized by the entities' own ToJson instead of the record layer behind
  // JsonBytes; the text is compact all the same.
  return Record({"PublishDevice", "", BytesOf(entities::ToJson(device).dump())});
}
lib_util::Error RecordingPublisher::PublishEvent(const entities::Event& event) {
  return Record({"PublishEvent", "", JsonBytes(event)});
}
lib_util::Error RecordingPublisher::PublishFirmware(const std::string& topic,
                                                    const Bytes& payload) {
  // Topic and payload are recorded unchanged, so a test can check both exactly.
  return Record({"PublishFirmware", topic, payload});
}
lib_util::Error RecordingPublisher::PublishGeneric(const std::string& topic, const Bytes& payload) {
  return Record({"PublishGeneric", topic, payload});
}
lib_util::Error RecordingPublisher::PublishGpioDataSent(const entities::ModuleGPIO& gpio) {
  return Record({"PublishGpioDataSent", "", JsonBytes(gpio)});
}
lib_util::Error RecordingPublisher::PublishOffset(const std::string& id,
                                                  const entities::GaugeOffset& offset) {
  // The second field carries the id here, where PublishGeneric and PublishFirmware put the topic.
  return Record({"PublishOffset", id, JsonBytes(offset)});
}
lib_util::Error RecordingPublisher::PublishOutputData(const entities::OutputDataUnit& data) {
  return Record({"PublishOutputData", "", JsonBytes(data)});
}
lib_util::Error RecordingPublisher::PublishProgression(
    const entities::RecalReappProgression& progression) {
  return Record({"PublishProgression", "", JsonBytes(progression)});
}
lib_util::Error RecordingPublisher::PublishUnit(const entities::Unit& unit) {
  // As with the other publish calls, the entry is logged even when an error is answered, so the
  // log shows attempts.
  return Record({"PublishUnit", "", JsonBytes(unit)});
}

}  // namespace interfaces
