// Interface4GStatus as the modem value: without a link every operation fails
// and changes nothing; with one, it reads through the link. And its JSON form.
#include "entities/interface_4g_status.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "lib_util/hardware/interface_4g/scripted_link.h"
#include "lib_util/record/record.h"
#include "support/error_matchers.h"
#include "uses_cases/interfaces/modem_interface.h"

using test_support::IsOk;
using testing::Not;

namespace entities_test {
namespace {

using interface_4g::Interface4GStatus;
using interface_4g::ModemInterface;
using interface_4g::NoModemLink;
using lib_util::Error;

using FakeLink = interface_4g::ScriptedLink;

// The values differ from those the scripted link reports, such as level 80 against 61 and
// "TestNet" against "LinkNet". The tests rely on this to tell a kept value from a freshly read
// one.
Interface4GStatus Sample() {
  return Interface4GStatus("208010000000001", 80, true, "8933000000000000001", "TestNet");
}

TEST(Interface4GStatusWithoutLink, EveryOperationFailsAndNothingChanges) {
  ASSERT_TRUE(NoModemLink());  // a failure, so the comparisons below mean "failed"
  Interface4GStatus status = Sample();
  // Copied before any call, as the reference for proving that the failing operations leave the
  // status untouched.
  const Interface4GStatus before = status;
  // The calls go through the interface, the way a user of the modem sees the status.
  ModemInterface& modem = status;

  EXPECT_EQ(modem.DeleteMessage(1), NoModemLink());
  auto [name, nameErr] = modem.GetNetworkName();
  EXPECT_EQ(nameErr, NoModemLink());
  EXPECT_EQ(name, "");
  auto [level, levelErr] = modem.GetSignalLevel();
  EXPECT_EQ(levelErr, NoModemLink());
  EXPECT_EQ(level, 0);
  auto [messages, messagesErr] = modem.QueryUnreadMessages();
  EXPECT_EQ(messagesErr, NoModemLink());
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(modem.SendSMS("+33000000000", "hi"), NoModemLink());
  bool called = false;
  // Starting a listener returns no error to compare, so the flag stands in: it must still be false
  // at the end.
  modem.StartSMSListener([&](const entities::Message&, ModemInterface&) { called = true; });

  // Without a link the error is set only on the returned copy. The status keeps a clear Err, which
  // is checked further down.
  Interface4GStatus info = modem.GetSignalInfo();
  EXPECT_EQ(info.Err, NoModemLink());
  // Clears the one expected difference, so that the next comparison covers the remaining fields.
  info.Err = Error();
  EXPECT_EQ(info, before);  // the same values, only the error added

  EXPECT_EQ(status, before);
  EXPECT_THAT(status.Err, IsOk());
  EXPECT_FALSE(called);
}

TEST(Interface4GStatusWithLink, SignalInfoReadsThroughTheLink) {
  auto link = std::make_shared<FakeLink>();
  Interface4GStatus status;
  status.Mod = link;
  // Planted so that the cleared error below is the work of the successful reading and not just the
  // initial state.
  status.Err = Error("old failure");

  Interface4GStatus info = status.GetSignalInfo();
  EXPECT_EQ(info.IMSI, "208150000000042");
  EXPECT_EQ(info.CCID, "8933150000000000042");
  EXPECT_EQ(info.Level, 61);
  EXPECT_TRUE(info.Connected);
  EXPECT_EQ(info.NetworkName, "LinkNet");
  EXPECT_THAT(info.Err, IsOk());  // a success clears the last error
  // The reading updates the status in place and returns the same values, so both must agree.
  EXPECT_EQ(info, status);
}

TEST(Interface4GStatusWithLink, FailingQueryStopsTheReadingAndIsKept) {
  auto link = std::make_shared<FakeLink>();
  // Makes the link fail on the query of that name. Queries run in the order IMSI, CCID, Level, so
  // two succeed first and the network name is never asked for.
  link->fail = "Level";
  Interface4GStatus status = Sample();
  status.Mod = link;

  Interface4GStatus info = status.GetSignalInfo();
  EXPECT_EQ(info.Err.message(), "AT timeout on Level");
  // With a link, a failure is also recorded on the status itself, unlike the case without one.
  EXPECT_EQ(status.Err, info.Err);
  // The recorded queries prove the early stop: nothing follows "Level".
  EXPECT_EQ(link->asked, (std::vector<std::string>{"IMSI", "CCID", "Level"}));
  EXPECT_EQ(info.IMSI, "208150000000042");  // read before the failure
  EXPECT_EQ(info.Level, 80);                // kept
  EXPECT_EQ(info.NetworkName, "TestNet");

  auto [level, err] = status.GetSignalLevel();
  EXPECT_THAT(err, Not(IsOk()));
  // A failed single query must not overwrite the last known level with a zero.
  EXPECT_EQ(status.Level, 80);
  link->fail.clear();
  EXPECT_THAT(status.SendSMS("+33000000000", "hi"), IsOk());
  // Any error left by the failed queries is cleared by the next operation that succeeds, even one
  // of another kind.
  EXPECT_THAT(status.Err, IsOk());
}

TEST(Interface4GStatusWithLink, ListenerReceivesTheStatusAsTheModem) {
  auto link = std::make_shared<FakeLink>();
  Interface4GStatus status;
  status.Mod = link;
  std::vector<std::pair<int64_t, ModemInterface*>> got;
  status.StartSMSListener([&](const entities::Message& m, ModemInterface& modem) {
    got.emplace_back(m.Index, &modem);
  });
  // The status hands its callback on to the link, so the test can play the part of an incoming
  // message by calling the link's listener. An empty function here would throw when called, hence
  // the assertion.
  ASSERT_TRUE(link->listener);
  link->listener(entities::Message{7, "x", "+33000000000", {}});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, 7);
  // Compares addresses: the callback must receive this very status, not a copy. The cast gives the
  // address of the interface part, which is what the callback stored.
  EXPECT_EQ(got[0].second, static_cast<ModemInterface*>(&status));
}

TEST(Interface4GStatusWithLink, LinkAndErrorStayOutOfTheJsonForm) {
  Interface4GStatus status = Sample();
  // Taken before the link and the error are set, so the comparison below shows that neither adds
  // or changes a key.
  const std::string json = lib_util::record::ToJson(status).dump();
  status.Mod = std::make_shared<FakeLink>();
  status.Err = Error("AT timeout");
  EXPECT_EQ(lib_util::record::ToJson(status).dump(), json);

  Interface4GStatus back;
  // Gives the target a link beforehand, otherwise the null check after reading would prove
  // nothing.
  back.Mod = status.Mod;
  EXPECT_THAT(lib_util::record::FromJson(nlohmann::json::parse(json), back), IsOk());
  EXPECT_EQ(back.Mod, nullptr);  // reading resets the record
  EXPECT_EQ(back, Sample());

  // Unlike JSON, the text form does show the link and the error. With true the values carry their
  // field names; with false they stand bare, and an unset link and error print as two <nil>.
  const std::string text = lib_util::record::ToText(status, true);
  EXPECT_NE(text.find("Mod:/dev/ttyUSB2"), std::string::npos) << text;
  EXPECT_NE(text.find("Err:AT timeout"), std::string::npos) << text;
  EXPECT_NE(lib_util::record::ToText(Sample(), false).find("<nil> <nil>"), std::string::npos);
}

namespace rec = lib_util::record;

TEST(Interface4GStatusRecord, JsonForm) {
  interface_4g::Interface4GStatus s{"208010000000001", 80, true, "8933000000000000001", "TestNet"};
  // Compared as raw text, so the order of the keys counts: ccid comes after connected, in the
  // order of the constructor arguments.
  EXPECT_EQ(rec::ToJson(s).dump(),
            R"({"imsi":"208010000000001","level":80,"connected":true,)"
            R"("ccid":"8933000000000000001","name":"TestNet"})");
  EXPECT_EQ(rec::ToJson(interface_4g::Interface4GStatus{}).dump(),
            R"({"imsi":"","level":0,"connected":false,"ccid":"","name":""})");

  interface_4g::Interface4GStatus back;
  ASSERT_THAT(rec::FromJson(nlohmann::json::parse(rec::ToJson(s).dump()), back), IsOk());
  EXPECT_EQ(back, s);
  // A level outside the signed 8-bit range is refused; the rest is read.
  auto err = rec::FromJson(
      nlohmann::json::parse(R"({"imsi":"i","level":300,"connected":true,"name":"n"})"), back);
  // 300 does not fit, as the maximum is 127. The error is reported, yet reading goes on to the
  // name after it. The target held a full record before, so the level of 0 and the empty CCID also
  // show that old values are reset.
  EXPECT_THAT(err, Not(IsOk()));
  EXPECT_EQ(back, (interface_4g::Interface4GStatus{"i", 0, true, "", "n"}));
}

}  // namespace
}  // namespace entities_test
