// RemotePublisher: the MQTT publisher of the box, which sends its records and
// commands to the remote server and to the cards. It is implemented outside
// this library (by the acquisition daemon); the library receives one and, on
// the second screen, uses only PublishFirmware (the LED command).
//
// Implementations are expected to be safe for concurrent access from multiple
// threads without external synchronization.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "entities/alarm.h"
#include "entities/events.h"
#include "entities/gauge.h"
#include "entities/gpio.h"
#include "entities/idevice.h"
#include "entities/output_data.h"
#include "entities/service_records.h"
#include "entities/unit.h"
#include "lib_util/error.h"

namespace interfaces {

// A message body as sent on the wire.
using Bytes = std::vector<std::uint8_t>;

// The bytes of a text, unchanged (UTF-8 stays UTF-8).
inline Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Operations in slot order. Each Publish* answers no error once the publisher
// has taken the message, or the error that kept it from doing so.
class RemotePublisher {
 public:
  using Error = lib_util::Error;

  virtual ~RemotePublisher() = default;

  // Closes the connection to the broker. Never fails.
  virtual void CloseClientConnection() = 0;
  // Whether the publisher is connected to its broker now.
  virtual bool GetIsConnected() = 0;
  // Handles an acknowledgement received from the server (its raw body).
  virtual Error ProcessAck(const Bytes& ack) = 0;
  virtual Error PublishAlarm(const entities::Alarm& alarm) = 0;
  virtual Error PublishAverageOutputData(const entities::AverageOutputDataUnit& data) = 0;
  virtual Error PublishConnectionCurrentStatus(const entities::CurrentConnectionStatus& status) = 0;
  // A device of any kind (the held record's kind chooses the message).
  virtual Error PublishDevice(const entities::IDevice& device) = 0;
  virtual Error PublishEvent(const entities::Event& event) = 0;
  // Delivers `payload` unchanged to `topic`. The LED command of the cards
  // travels this way ("orvan/<type>/<id>/leds").
  virtual Error PublishFirmware(const std::string& topic, const Bytes& payload) = 0;
  // Delivers `payload` unchanged to `topic`.
  virtual Error PublishGeneric(const std::string& topic, const Bytes& payload) = 0;
  virtual Error PublishGpioDataSent(const entities::ModuleGPIO& gpio) = 0;
  // A gauge offset for the card named by `id` (how `id` shapes the message is
  // the implementation's choice).
  virtual Error PublishOffset(const std::string& id, const entities::GaugeOffset& offset) = 0;
  virtual Error PublishOutputData(const entities::OutputDataUnit& data) = 0;
  virtual Error PublishProgression(const entities::RecalReappProgression& progression) = 0;
  virtual Error PublishUnit(const entities::Unit& unit) = 0;

 protected:
  RemotePublisher() = default;
  RemotePublisher(const RemotePublisher&) = default;
  RemotePublisher& operator=(const RemotePublisher&) = default;
};

}  // namespace interfaces
