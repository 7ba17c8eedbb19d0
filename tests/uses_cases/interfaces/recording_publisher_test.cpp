// The publisher stand-in that later tests rely on: what it records and answers.
#include "uses_cases/interfaces/recording_publisher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_matchers.h"

using test_support::IsOk;

namespace uses_cases_test {
namespace {

using interfaces::Publication;
using interfaces::RecordingPublisher;
using lib_util::Error;

// Publishing goes through the RemotePublisher reference, while the concrete object sets the
// answers and gives back the record. One call succeeds before the error is set and the later
// publishes all get that error, yet each is recorded, so a failed publish can be inspected just
// like a successful one.
TEST(RecordingPublisherDouble, RecordsTopicsAndBytesUnchangedAndAnswersTheSetError) {
  RecordingPublisher publisher;
  interfaces::RemotePublisher& p = publisher;
  // The zero byte would cut the payload to "a" if it were ever handled as a C string, and the two
  // bytes after it are not ASCII.
  const interfaces::Bytes raw = {'a', 0, 0xC3, 0xA9, '\n'};
  EXPECT_THAT(p.PublishFirmware("orvan/gpio/G1/leds", raw), IsOk());
  publisher.SetError(Error("not connected"));
  EXPECT_EQ(p.PublishGeneric("t/2", interfaces::BytesOf("x y")), Error("not connected"));
  EXPECT_EQ(p.PublishOffset("M-01", entities::GaugeOffset{}), Error("not connected"));
  entities::RecalReappProgression progression;
  progression.UnitId = "U1";
  EXPECT_EQ(p.PublishProgression(progression), Error("not connected"));
  publisher.SetConnected(false);
  EXPECT_FALSE(p.GetIsConnected());

  auto calls = publisher.Calls();
  // Four publishes and the GetIsConnected query make five; SetError and SetConnected are not
  // recorded.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].operation, "PublishFirmware");
  EXPECT_EQ(calls[0].topic, "orvan/gpio/G1/leds");
  EXPECT_EQ(calls[0].payload, raw);
  EXPECT_EQ(calls[1].PayloadText(), "x y");
  // For an offset, the first argument takes the topic's place in the record.
  EXPECT_EQ(calls[2].topic, "M-01");
  EXPECT_EQ(calls[3].PayloadText(), R"({"unit_id":"U1"})");  // the record's JSON form
  EXPECT_EQ(calls[4].operation, "GetIsConnected");
  EXPECT_EQ(publisher.CallsOf("PublishGeneric").size(), 1u);
}

// The OnCall function sees each call once recorded, and may read the stand-in
// (it runs outside its lock); the answer stays the error set.
TEST(RecordingPublisherDouble, OnCallSeesEachCallAsRecorded) {
  RecordingPublisher publisher;
  std::vector<std::string> seen;
  publisher.OnCall([&](const Publication& call) {
    // The number after # is read during the call, so #1 on the first call shows that it was
    // already recorded.
    seen.push_back(call.operation + " " + call.topic + " " + call.PayloadText() + " #" +
                   std::to_string(publisher.Calls().size()));
  });
  publisher.SetError(Error("not connected"));
  EXPECT_EQ(publisher.PublishFirmware("orvan/gpio/G1/leds", interfaces::BytesOf("on")),
            Error("not connected"));
  // The set error does not touch the connection answer, which is true until SetConnected changes
  // it.
  EXPECT_TRUE(publisher.GetIsConnected());
  EXPECT_EQ(seen,
            (std::vector<std::string>{"PublishFirmware orvan/gpio/G1/leds on #1",
                                      "GetIsConnected   #2"}));

  // A null function removes the observer: the next call is still recorded as the third, but seen
  // stays at two.
  publisher.OnCall(nullptr);
  EXPECT_EQ(publisher.PublishGeneric("t", {}), Error("not connected"));
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(publisher.Calls().size(), 3u);
}

}  // namespace
}  // namespace uses_cases_test
