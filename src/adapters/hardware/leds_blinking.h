// Making a measure or GPIO card blink its LEDs: one MQTT message to the card,
// through the remote publisher. Blocks while the publisher takes the message;
// thread-safety is the publisher's.
#pragma once

#include <string>

#include "entities/gpio.h"
#include "entities/measure_module.h"
#include "uses_cases/interfaces/remote_publisher.h"

namespace hardware {

// Asks the card chosen by `deviceType` to blink: "measure" takes
// `deviceMeasure`, "gpio" takes `gpioDevice`, any other type does nothing (the
// caller fills only the matching record). The message goes to
// "orvan/" + card Type + "/" + card Id + "/leds": {"blink_led_all":true} when
// the card's MonitoredUnitId is "" or "0", {"blink_led_N":true} when it is one
// character N from "1" to "4"; any other value sends nothing. The publisher's
// error is not examined and nothing is logged.
void LedsBlinking(const std::string& deviceType,
                  const entities::ModuleMeasure& deviceMeasure,
                  const entities::ModuleGPIO& gpioDevice,
                  interfaces::RemotePublisher& remotePublisher);

}  // namespace hardware
