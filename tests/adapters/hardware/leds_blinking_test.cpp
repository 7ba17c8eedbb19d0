// The LED command of the cards, through the recording publisher.
#include "adapters/hardware/leds_blinking.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib_util/log/capture_sink.h"
#include "uses_cases/interfaces/recording_publisher.h"

namespace hardware_test {
namespace {

using interfaces::Publication;
using interfaces::RecordingPublisher;

// The type and id set here are the parts that make up the expected topic of this card, so a change
// must be repeated in the test's topic text.
entities::ModuleMeasure MeasureCard(const std::string& unit) {
  entities::ModuleMeasure m;
  m.Device.Type = "measure";
  m.Device.Id = "M-01";
  m.Device.MonitoredUnitId = unit;
  return m;
}

entities::ModuleGPIO GpioCard(const std::string& unit) {
  entities::ModuleGPIO g;
  g.Device.Type = "gpio";
  g.Device.Id = "G-07";
  g.Device.MonitoredUnitId = unit;
  return g;
}

// Each row gives the chosen card the row's MonitoredUnitId and the other card
// "3", which would publish if it were looked at.
TEST(LedsBlinking, PublishesTheCommandOfTheChosenCardOnly) {
  struct Case {
    std::string type;
    std::string unit;
    std::string topic;  // empty: nothing published
    std::string payload;
  };
  // An empty unit and "0" both select all LEDs.
  const std::string all = R"({"blink_led_all":true})";
  const std::string m = "orvan/measure/M-01/leds";
  const std::string g = "orvan/gpio/G-07/leds";
  std::vector<Case> cases;
  for (const auto& [type, topic] : {std::pair{"measure", m}, std::pair{"gpio", g}}) {
    cases.push_back({type, "", topic, all});
    cases.push_back({type, "0", topic, all});
    for (const char* n : {"1", "2", "3", "4"}) {
      // The number becomes part of the key: unit "2" gives {"blink_led_2":true}.
      cases.push_back({type, n, topic, std::string(R"({"blink_led_)") + n + R"(":true})"});
    }
    // The unit is compared as text, so "01" and " 1" do not count as 1, and numbers above 4
    // publish nothing.
    for (const char* none : {"5", "12", "01", " 1", "a"}) cases.push_back({type, none, "", ""});
  }
  // The type is matched exactly, including case. An unknown type publishes nothing even for units
  // that would otherwise be valid.
  for (const char* other : {"energy", "Measure", "GPIO", "unit", ""}) {
    for (const char* unit : {"", "0", "1", "4", "5", "12"}) cases.push_back({other, unit, "", ""});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE("type \"" + c.type + "\", unit \"" + c.unit + "\"");
    RecordingPublisher publisher;
    // For any type other than "measure", the row's unit goes to the GPIO card and the measure card
    // gets "3".
    const bool measure = c.type == "measure";
    hardware::LedsBlinking(
        c.type, MeasureCard(measure ? c.unit : "3"), GpioCard(measure ? "3" : c.unit), publisher);
    const std::vector<Publication> calls = publisher.Calls();
    if (c.topic.empty()) {
      EXPECT_TRUE(calls.empty());
      // Leaves before calls[0] is read, since the list is empty here.
      continue;
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].operation, "PublishFirmware");
    EXPECT_EQ(calls[0].topic, c.topic);
    EXPECT_EQ(calls[0].PayloadText(), c.payload);
  }
}

// The publisher records a call even when it answers with an error. Of the two calls below only the
// first publishes, because unit "9" is out of range, so one recorded call is expected.
TEST(LedsBlinking, PublisherErrorIsIgnoredAndNothingIsLogged) {
  lib_util::log::CaptureSink sink;
  RecordingPublisher publisher;
  publisher.SetError(lib_util::Error("broker unreachable"));
  hardware::LedsBlinking("measure", MeasureCard("1"), entities::ModuleGPIO{}, publisher);
  hardware::LedsBlinking("gpio", entities::ModuleMeasure{}, GpioCard("9"), publisher);
  EXPECT_EQ(publisher.Calls().size(), 1u);
  EXPECT_TRUE(sink.Records().empty());
}

}  // namespace
}  // namespace hardware_test
