// The modem stand-in that later tests rely on: what it records and answers.
#include "uses_cases/interfaces/fake_modem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace uses_cases_test {
namespace {

using interface_4g::FakeModem;
using interface_4g::Interface4GStatus;
using lib_util::Error;

// One FakeModem is held twice: through the ModemHandle that code under test would use, and through
// the typed pointer that sets answers and reads the record. The test first takes a good status,
// then swaps in a failing one, and last hands a message to the registered listener.
TEST(FakeModemDouble, AnswersTheGivenStatusAndCountsSignalInfo) {
  auto fake = std::make_shared<FakeModem>(
      Interface4GStatus("208010000000001", 80, true, "8933000000000000001", "TestNet"));
  interface_4g::ModemHandle modem = fake;
  ASSERT_TRUE(modem);

  Interface4GStatus info = modem->GetSignalInfo();
  EXPECT_EQ(info.IMSI, "208010000000001");
  EXPECT_EQ(info.Level, 80);
  EXPECT_EQ(fake->SignalInfoCalls(), 1);

  Interface4GStatus failing;
  failing.Err = Error("modem not answering");
  fake->SetSignalInfo(failing);
  EXPECT_EQ(modem->GetSignalInfo().Err, Error("modem not answering"));
  EXPECT_EQ(modem->GetSignalLevel().second, Error("modem not answering"));
  // Still 2 after three queries: GetSignalLevel answers with the Err of the set status but does
  // not count as a signal-info call.
  EXPECT_EQ(fake->SignalInfoCalls(), 2);

  bool delivered = false;
  // Comparing addresses shows that the listener is handed this very modem, so it could reply
  // through it.
  modem->StartSMSListener([&](const entities::Message& m, interface_4g::ModemInterface& from) {
    delivered = m.Content == "hi" && &from == modem.get();
  });
  EXPECT_TRUE(fake->Deliver(entities::Message{1, "hi", "+33000000000", {}}));
  EXPECT_TRUE(delivered);
  // Calls are listed by name in the order made, while SetSignalInfo and Deliver leave no entry.
  EXPECT_EQ(fake->Calls(),
            (std::vector<std::string>{
                "GetSignalInfo", "GetSignalInfo", "GetSignalLevel", "StartSMSListener"}));
}

// The OnSignalInfo function sees each status answered, its Err included, and
// may read the stand-in (it runs outside its lock).
TEST(FakeModemDouble, OnSignalInfoSeesEachStatusAnswered) {
  FakeModem fake(Interface4GStatus("208010000000001", 47, true, "8933000000000000001", "TestNet"));
  std::vector<std::string> seen;
  fake.OnSignalInfo([&](const Interface4GStatus& s) {
    seen.push_back(std::to_string(s.Level) + " " + s.Err.message() + " #" +
                   std::to_string(fake.SignalInfoCalls()));
  });
  EXPECT_EQ(fake.GetSignalInfo().Level, 47);
  // This call is itself the second entry in seen, and copying its answer keeps Level at 47 so that
  // only Err differs in the third.
  Interface4GStatus failing = fake.GetSignalInfo();
  failing.Err = Error("no answer");
  fake.SetSignalInfo(failing);
  EXPECT_EQ(fake.GetSignalInfo().Err, Error("no answer"));
  EXPECT_EQ(fake.GetSignalLevel().second, Error("no answer"));  // not a signal-info answer
  EXPECT_EQ(seen, (std::vector<std::string>{"47  #1", "47  #2", "47 no answer #3"}));
}

}  // namespace
}  // namespace uses_cases_test
