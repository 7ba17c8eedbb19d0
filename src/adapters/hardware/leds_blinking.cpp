/*
 * Picks the measure or GPIO record by device type, derives a JSON command from its MonitoredUnitId
 * and publishes it on the card's own topic. A value that names no LED ends the work before the
 * publisher is called.
 */
#include "adapters/hardware/leds_blinking.h"

#include <optional>

namespace hardware {
namespace {

// The LED command for a card serving `unit` (its MonitoredUnitId); none when
// the value names no LED.
std::optional<std::string> BlinkPayload(const std::string& unit) {
  if (unit.empty() || unit == "0") return std::string(R"({"blink_led_all":true})");
  // "3" gives {"blink_led_3":true}, while "5" and "12" fall through to no command.
  if (unit.size() == 1 && unit[0] >= '1' && unit[0] <= '4') {
    return std::string(R"({"blink_led_)") + unit + R"(":true})";
  }
  return std::nullopt;
}

void Blink(const entities::Device& card, interfaces::RemotePublisher& publisher) {
  std::optional<std::string> payload = BlinkPayload(card.MonitoredUnitId);
  if (!payload) return;
  // The topic is built from the record's own Type and Id, not from deviceType: "gpio" and "42"
  // give "orvan/gpio/42/leds".
  const std::string topic = "orvan/" + card.Type + "/" + card.Id + "/leds";
  lib_util::IgnoreError(publisher.PublishFirmware(topic, interfaces::BytesOf(*payload)),
                        "the publisher's answer is not examined");
}

}  // namespace

void LedsBlinking(const std::string& deviceType,
                  const entities::ModuleMeasure& deviceMeasure,
                  const entities::ModuleGPIO& gpioDevice,
                  interfaces::RemotePublisher& remotePublisher) {
  if (deviceType == "measure") Blink(deviceMeasure.Device, remotePublisher);
  if (deviceType == "gpio") Blink(gpioDevice.Device, remotePublisher);
}

}  // namespace hardware
