// Every page of the table with each service handle of the context absent in
// turn: the pages that need the missing service answer their failure text and
// log why; every other page answers what it answers with all services there.
#include <map>
#include <string>
#include <vector>

#include "lib_util/log/capture_sink.h"
#include "screen_fixture.h"
#include "uses_cases/interfaces/fake_modem.h"
#include "uses_cases/interfaces/recording_system.h"

namespace second_screen_test {
namespace {

using lib_util::log::CaptureSink;
using lib_util::log::Level;
using second_screen::ButtonAction;
using second_screen::CONNECTION_DETAILS;
using second_screen::ENABLE_ACCESS_POINT;
using second_screen::ENTER;
using second_screen::EXECUTE_EXPORT;
using second_screen::EXECUTE_IMPORT;
using second_screen::FOURG_STATE_OG;
using second_screen::INSIDE_MOD_IDEN;
using second_screen::LED_IDENT_STATE;
using second_screen::NEXT;
using second_screen::OnButtonAction;
using second_screen::RETURN;
using second_screen::SecondScreenCtx;
using second_screen::states;
using second_screen::StateValue;
using second_screen::StepResult;
using second_screen::TimeStart;
using second_screen::UNITS_STATE;

enum class Missing { None, Database, Publisher, System, Modem };

const char* Name(Missing m) {
  switch (m) {
    case Missing::None:
      return "none";
    case Missing::Database:
      return "database";
    case Missing::Publisher:
      return "publisher";
    case Missing::System:
      return "system";
    case Missing::Modem:
      return "modem";
  }
  return "?";
}

// What a page answers and logs at error level without the service.
struct Failure {
  std::string text;
  std::string logged;
};

class MissingServicesTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    SeedConnectedInstallation();
    // A period of activity is under way: the initial page starts no task.
    TimeStart.Store(kStart);
  }

  // A context with every service but `missing`. Only without the database
  // does the system report a key, so that no export writes files here.
  SecondScreenCtx Context(Missing missing) {
    auto sys = std::make_shared<interfaces::RecordingSystem>();
    sys->SetMounted(missing == Missing::Database,
                    missing == Missing::Database ? "USB key is~~mounted on~" : "No USB key");
    SecondScreenCtx c;
    c.Gpersistence = missing == Missing::Database ? nullptr : ctx;
    c.GremotePublisher = missing == Missing::Publisher ? nullptr : publisher;
    if (missing != Missing::System) c.systPers = sys;
    if (missing != Missing::Modem) {
      c.Modem = std::make_shared<interface_4g::FakeModem>(interface_4g::Interface4GStatus(
          "208010000000001", 50, true, "8933000000000000001", "Net"));
    }
    c.displayFunc = hardware::DisplayOnScreen;
    return c;
  }

  // Runs the page of `state` on a context without `missing`, from the same
  // starting point each time; answers its text and the error lines logged.
  std::pair<std::string, std::vector<std::string>> RunPage(Missing missing, StateValue state) {
    // The connection page shows the record as the check before it stored it;
    // no route here, so each check stores "not connected".
    SeedConnectedController();
    SecondScreenCtx c = Context(missing);
    c.UnitNumber = 0;
    c.CurrentUnit = MakeUnit("1", "A", {"ok"});
    c.latestState = state;
    CaptureSink sink;
    std::string text = states.at(state).Display(c, ENTER);
    return {text, sink.Messages(Level::Error)};
  }
};

TEST_F(MissingServicesTest, EveryPageWithEachServiceAbsent) {
  const std::string noController = "Access point on~~PW:~~Browser Address:~~192.168.100.1";
  const std::map<Missing, std::map<StateValue, Failure>> failures = {
      {Missing::Database,
       {{UNITS_STATE, {"There is~~no units", "Unit page: no database"}},
        {CONNECTION_DETAILS, {"Controller~~does not~~exist", "Connection page: no database"}},
        {ENABLE_ACCESS_POINT, {noController, "Access point page: no database"}},
        {INSIDE_MOD_IDEN,
         {"There is no~~units in this~~installation", "Identification page: no database"}},
        {FOURG_STATE_OG, {"5.1 Status: ~~level: Medium", "4G test page: no database"}},
        {LED_IDENT_STATE, {"cannot blink~~leds", "LED page: no database"}},
        {EXECUTE_EXPORT, {"error is~encountered", "USB export: no database"}},
        {EXECUTE_IMPORT, {"error is~encountered", "USB import: no database"}}}},
      {Missing::Publisher,
       {{LED_IDENT_STATE, {"cannot blink~~leds", "LED page: no remote publisher"}}}},
      {Missing::System,
       {{EXECUTE_EXPORT, {"can't mount~~USB key", "USB export: no system service"}},
        {EXECUTE_IMPORT, {"can't mount~~USB key", "USB import: no system service"}}}},
      {Missing::Modem,
       {{FOURG_STATE_OG, {"5.1 Status:~~not connected~~Level: ", "4G test: no modem"}}}},
  };

  // With every service there: what each page answers, and that none of them
  // reports a missing one.
  std::map<StateValue, std::string> normal;
  for (const auto& [state, entry] : states) {
    auto [text, errors] = RunPage(Missing::None, state);
    normal[state] = text;
    for (const std::string& e : errors)
      EXPECT_EQ(e.find(": no "), std::string::npos) << state << ": " << e;
  }
  EXPECT_EQ(normal.at(LED_IDENT_STATE), "blinking~~leds in progress...");
  EXPECT_EQ(normal.at(FOURG_STATE_OG), "5.1 Status: ~~level: Medium");

  for (Missing missing : {Missing::Database, Missing::Publisher, Missing::System, Missing::Modem}) {
    const auto& expected = failures.at(missing);
    for (const auto& [state, entry] : states) {
      SCOPED_TRACE(std::string(Name(missing)) + " missing, state " + std::to_string(state));
      auto [text, errors] = RunPage(missing, state);
      std::vector<std::string> whyLines;
      for (const std::string& e : errors) {
        if (e.find(": no ") != std::string::npos) whyLines.push_back(e);
      }
      auto failure = expected.find(state);
      if (failure == expected.end()) {
        EXPECT_EQ(text, normal.at(state));
        EXPECT_TRUE(whyLines.empty());
      } else {
        EXPECT_EQ(text, failure->second.text);
        EXPECT_EQ(whyLines, (Texts{failure->second.logged}));
      }
    }
  }
}

// The driver takes every transition of the table on a context with no
// service and no display function at all.
TEST_F(MissingServicesTest, EveryTransitionWithNoServiceAtAll) {
  SecondScreenCtx bare;
  EXPECT_EQ(bare.InitialState(), "1. State of~~the plants");
  for (const auto& [state, entry] : states) {
    for (ButtonAction action : {ENTER, NEXT, RETURN}) {
      bare.latestState = state;
      StepResult step = OnButtonAction(bare, action);
      if (step.shown) {
        EXPECT_EQ(bare.lastMessage, step.text) << state << " " << action;
      }
    }
  }
}

}  // namespace
}  // namespace second_screen_test
