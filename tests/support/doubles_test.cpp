// The service doubles that later tests rely on: what they record and answer.
#include "support/doubles.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/error_matchers.h"

using test_support::IsOk;

namespace support_test {
namespace {

using lib_util::Error;
using test_support::FakeModem;
using test_support::RecordingPublisher;
using test_support::RecordingSystem;

// The double is driven through the RemotePublisher interface, as the code under test would use it,
// and inspected through its own type.
TEST(RecordingPublisherDouble, RecordsTopicsAndBytesUnchangedAndAnswersTheSetError) {
  RecordingPublisher publisher;
  interfaces::RemotePublisher& p = publisher;
  // The zero byte and the non-ASCII bytes would expose a payload cut at a NUL or converted as text
  // on its way into the record.
  const interfaces::Bytes raw = {'a', 0, 0xC3, 0xA9, '\n'};
  EXPECT_THAT(p.PublishFirmware("orvan/gpio/G1/leds", raw), IsOk());
  // The error is set after the first publish, so one test sees both the default success and the
  // set error, which then answers the three publishes that follow.
  publisher.SetError(Error("not connected"));
  EXPECT_EQ(p.PublishGeneric("t/2", interfaces::BytesOf("x y")), Error("not connected"));
  EXPECT_EQ(p.PublishOffset("M-01", entities::GaugeOffset{}), Error("not connected"));
  entities::RecalReappProgression progression;
  progression.UnitId = "U1";
  EXPECT_EQ(p.PublishProgression(progression), Error("not connected"));
  publisher.SetConnected(false);
  EXPECT_FALSE(p.GetIsConnected());

  auto calls = publisher.Calls();
  // Four publishes and GetIsConnected make five. The three refused publishes count too, and the
  // assertion stops the test before the indexing below could run past the end.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].operation, "PublishFirmware");
  EXPECT_EQ(calls[0].topic, "orvan/gpio/G1/leds");
  EXPECT_EQ(calls[0].payload, raw);
  EXPECT_EQ(calls[1].PayloadText(), "x y");
  EXPECT_EQ(calls[2].topic, "M-01");
  EXPECT_EQ(calls[3].PayloadText(), R"({"unit_id":"U1"})");  // the record's JSON form
  EXPECT_EQ(calls[4].operation, "GetIsConnected");
  EXPECT_EQ(publisher.CallsOf("PublishGeneric").size(), 1u);
}

// Export and import take the System as a Mount.
lib_util::Result<std::string> ExportLike(interfaces::Mount& mount,
                                         const std::vector<std::string>& names) {
  // An absent key is reported as text with no Error, and the move is not tried; a failed move
  // comes back as an Error with empty text.
  auto [text, mounted] = mount.HasUsbAlreadyMounted();
  if (!mounted) return {text, {}};
  return {"", mount.ExecuteMv(names)};
}

TEST(RecordingSystemDouble, ServesAsAMountWithTheSetAnswers) {
  auto system = std::make_shared<RecordingSystem>();
  system->SetMounted(false, "No USB key");
  EXPECT_EQ(ExportLike(*system, {"alerts"}), (lib_util::Result<std::string>{"No USB key", {}}));
  EXPECT_TRUE(system->CallsOf("ExecuteMv").empty());

  system->SetMounted(true);
  system->SetMvError(Error("mv: no space left"));
  EXPECT_EQ(ExportLike(*system, {"alerts", "events"}).second, Error("mv: no space left"));
  // The count is one because the earlier export, with no key mounted, returned before reaching
  // ExecuteMv.
  ASSERT_EQ(system->CallsOf("ExecuteMv").size(), 1u);
  EXPECT_EQ(system->CallsOf("ExecuteMv")[0].args, (std::vector<std::string>{"alerts", "events"}));

  std::vector<std::string> seen;
  // The move error set above is still in place, so the success expected below shows that the
  // function's answer takes precedence over it.
  system->OnExecuteMv([&](const std::vector<std::string>& names) {
    seen = names;
    return Error();
  });
  EXPECT_FALSE(ExportLike(*system, {"devices"}).second);
  EXPECT_EQ(seen, std::vector<std::string>{"devices"});

  system->SetError("RebootDevice", Error("busy"));
  EXPECT_EQ(system->RebootDevice("from screen"), Error("busy"));
  EXPECT_THAT(system->DisplayMessage("Ok"), IsOk());
  system->SetUsbDevices({{"sda1", "KEY"}});
  EXPECT_EQ(system->GetUsbDevices().first, (std::map<std::string, std::string>{{"sda1", "KEY"}}));
  EXPECT_TRUE(system->IsUsbAlreadyMounted("sda1"));
  // The three exports record one, two and two calls, as the first stops at the mount check; the
  // reboot, the message, the device list and the mount query add four, giving nine.
  EXPECT_EQ(system->Calls().size(), 9u);
}

TEST(FakeModemDouble, AnswersTheGivenStatusAndCountsSignalInfo) {
  auto fake = std::make_shared<FakeModem>(interface_4g::Interface4GStatus(
      "208010000000001", 80, true, "8933000000000000001", "TestNet"));
  // The handle and `fake` share one modem: calls go through the handle, while settings and records
  // are reached through `fake`.
  interface_4g::ModemHandle modem = fake;
  ASSERT_TRUE(modem);

  interface_4g::Interface4GStatus info = modem->GetSignalInfo();
  EXPECT_EQ(info.IMSI, "208010000000001");
  EXPECT_EQ(info.Level, 80);
  EXPECT_EQ(fake->SignalInfoCalls(), 1);

  // The whole status is replaced, not just its error, so the level and network name set at the
  // start are gone from here on.
  interface_4g::Interface4GStatus failing;
  failing.Err = Error("modem not answering");
  fake->SetSignalInfo(failing);
  EXPECT_EQ(modem->GetSignalInfo().Err, Error("modem not answering"));
  EXPECT_EQ(modem->GetSignalLevel().second, Error("modem not answering"));
  EXPECT_EQ(fake->SignalInfoCalls(), 2);

  bool delivered = false;
  // Deliver runs the callback before it returns, so the flag captured by reference can be checked
  // right after. The address comparison shows that the listener gets this very modem, able to
  // answer the message.
  modem->StartSMSListener([&](const entities::Message& m, interface_4g::ModemInterface& from) {
    delivered = m.Content == "hi" && &from == modem.get();
  });
  EXPECT_TRUE(fake->Deliver(entities::Message{1, "hi", "+33000000000", {}}));
  EXPECT_TRUE(delivered);
  // GetSignalLevel is listed here although it left the signal info count at 2, and Deliver is
  // absent because the test calls it, not the code using the modem.
  EXPECT_EQ(fake->Calls(),
            (std::vector<std::string>{
                "GetSignalInfo", "GetSignalInfo", "GetSignalLevel", "StartSMSListener"}));
}

}  // namespace
}  // namespace support_test
