// The pages that reach the network or the box: connection details, the 4G
// test, the access point and the reboot.
#include <string>
#include <vector>

#include "lib_util/hardware/iface_list/fake_interface_list.h"
#include "lib_util/hardware/interface_4g/scripted_link.h"
#include "lib_util/log/capture_sink.h"
#include "screen_fixture.h"
#include "support/error_matchers.h"
#include "uses_cases/interfaces/fake_modem.h"

using test_support::IsOk;

namespace second_screen_test {
namespace {

using lib_util::log::CaptureSink;
using lib_util::log::Level;
using second_screen::CONNECTION_STATE;
using second_screen::displayConnectionDetails;
using second_screen::displayRebootOnging;
using second_screen::enableAccessMode;
using second_screen::ENTER;
using second_screen::FOURG_TEST_STATE;
using second_screen::OnButtonAction;
using second_screen::SCREEN_QUESTION;
using second_screen::SignalGrade;
using second_screen::StepResult;

// Drives the menu pages that run programs or ask the modem, either through OnButtonAction from a
// preset latestState or by calling the page function directly. The fixture's members carry the
// state between steps: ctx reaches the stored controller, screen holds the menu position and the
// modem, and runner records the programs a page starts. Answers are set on runner before the page
// is called, and its records are read afterwards through Runs, RunsOf and Shown. Tests that loop
// over cases set latestState again before a button, since a handled press moves it.
TEST_F(ScreenTest, ConnectionDetailsWithoutAControllerRunsNothing) {
  screen.latestState = CONNECTION_STATE;
  EXPECT_EQ(OnButtonAction(screen, ENTER).text, "Controller~~does not~~exist");
  auto runs = runner.Runs();
  ASSERT_EQ(runs.size(), 1u);  // the page's own text, nothing else
  EXPECT_EQ(runs[0].program, "oled_screen");
  // Counted in the table rather than read through ctx, so a controller record created by merely
  // showing the page would be noticed.
  EXPECT_EQ(raw.Count(db, "controller"), 0);
}

TEST_F(ScreenTest, ConnectionDetailsShowTheRecordAsReadBeforeTheCheck) {
  struct Case {
    bool status;
    std::string message;
    std::string type;
    std::string want;
  };
  // A true status with a message gives "2.1~message~~type"; a false status or an empty message
  // gives the fixed "not connected" text. The fourth case keeps its type on the page although the
  // message says "Not connected", because the status is true.
  for (const Case& c : {Case{true, "Connected", "wifi", "2.1~Connected~~wifi"},
                        Case{true, "", "wifi", "2.1 ~~not connected"},
                        Case{false, "Connected", "wifi", "2.1 ~~not connected"},
                        Case{true, "Not connected", "4g", "2.1~Not connected~~4g"}}) {
    entities::ControllerConfig controller;
    controller.ConnectionStatus = c.status;
    controller.ConnectionMessage = c.message;
    controller.ConnectionType = c.type;
    ASSERT_THAT(ctx->SaveController(controller), IsOk());
    EXPECT_EQ(displayConnectionDetails(screen, ENTER), c.want) << c.message;
  }
  // Stored messages pass through the printer. (The check above found no
  // route and stored "not connected": the record is stored anew.)
  entities::ControllerConfig controller;
  controller.ConnectionStatus = true;
  controller.ConnectionMessage = "Not connected";
  controller.ConnectionType = "4g";
  ASSERT_THAT(ctx->SaveController(controller), IsOk());
  languages::language::localizer.Set("fr_FR");
  EXPECT_EQ(displayConnectionDetails(screen, ENTER), "2.1~Pas connecte~~4g");
}

// Two displays in a row make the delay visible: the first prints the saved record, which has no
// connection yet, while its check stores the new state; the second prints that state.
TEST_F(ScreenTest, ConnectionDetailsRefreshTheRecordForTheNextDisplay) {
  entities::ControllerConfig controller;
  controller.CustomerName = "Shop";
  controller.MqttHost = "broker.test";
  ASSERT_THAT(ctx->SaveController(controller), IsOk());
  runner.SetAnswer("/sbin/route",
                   "Kernel IP routing table\n"
                   "Destination Gateway Genmask Flags Metric Ref Use Iface\n"
                   "default 10.1.0.1 0.0.0.0 UG 0 0 0 eth1\n");
  // The page gets no reference to this list, so the object has to stay in scope until the last
  // display has run.
  iface_list::FakeInterfaceList interfaces;
  interfaces.Add("eth1", {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}, {{"10.1.2.3", "255.255.0.0"}});

  EXPECT_EQ(displayConnectionDetails(screen, ENTER), "2.1 ~~not connected");
  auto [stored, err] = ctx->GetController();
  ASSERT_THAT(err, IsOk());
  EXPECT_TRUE(stored.ConnectionStatus);
  EXPECT_EQ(stored.ConnectionMessage, "Connected");
  EXPECT_EQ(stored.Device.IpAddress, "10.1.2.3");
  // The refresh may change connection data only; a name saved earlier has to survive the new save.
  EXPECT_EQ(stored.CustomerName, "Shop");
  EXPECT_EQ(displayConnectionDetails(screen, ENTER), "2.1~Connected~~ethernet");
}

// Tests both sides of each threshold: 0 to 19 is "No signal", 20 to 34 "Low", 35 to 69 "Medium"
// and 70 to 100 "strong". Levels outside 0 to 100 have an empty grade, and the page then ends
// right after "level: ".
TEST_F(ScreenTest, FourGGrades) {
  struct Case {
    int level;
    std::string grade;
  };
  screen.latestState = FOURG_TEST_STATE;
  for (const Case& c : {Case{-5, ""},
                        Case{0, "No signal"},
                        Case{19, "No signal"},
                        Case{20, "Low"},
                        Case{34, "Low"},
                        Case{35, "Medium"},
                        Case{69, "Medium"},
                        Case{70, "strong"},
                        Case{100, "strong"},
                        Case{101, ""}}) {
    EXPECT_EQ(SignalGrade(c.level), c.grade) << c.level;
    // The status takes the level as int8_t. The cases lie between -5 and 101, so the cast changes
    // none of them.
    auto modem = std::make_shared<interface_4g::FakeModem>(interface_4g::Interface4GStatus(
        "208010000000001", static_cast<int8_t>(c.level), true, "89330001", "Net"));
    screen.Modem = modem;
    // The press in the pass before moved on to the result state, so each case goes back to the 4G
    // title first.
    screen.latestState = FOURG_TEST_STATE;
    EXPECT_EQ(OnButtonAction(screen, ENTER).text, "5.1 Status: ~~level: " + c.grade) << c.level;
    // One press asks the modem once. The double is new in each pass, so the count does not add up
    // over the cases.
    EXPECT_EQ(modem->SignalInfoCalls(), 1) << c.level;
  }
  // The grade is translated as well as the labels: level 80 grades as "strong", which the French
  // page shows as "Fort".
  languages::language::localizer.Set("fr_FR");
  screen.Modem = std::make_shared<interface_4g::FakeModem>(
      interface_4g::Interface4GStatus("208010000000001", 80, true, "89330001", "Net"));
  screen.latestState = FOURG_TEST_STATE;
  EXPECT_EQ(OnButtonAction(screen, ENTER).text, "5.1 Etat: ~~niveau: Fort");
}

// The 4G verdict over the modem doubles. Every failing modem held a strong,
// connected reading before: a failed read keeps it, and it must not show.
TEST_F(ScreenTest, FourGVerdictOverTheModemDoubles) {
  // No grade follows "Level: ", so a reading kept from before would appear as extra text and break
  // the comparison.
  const std::string notConnected = "5.1 Status:~~not connected~~Level: ";
  const interface_4g::Interface4GStatus before(
      "208019999999999", 80, true, "8933999999999999999", "Old");
  struct Case {
    std::string name;
    interface_4g::ModemHandle modem;
    std::string want;
    std::string logged;  // the error line that says why, if any
  };
  std::vector<Case> cases;
  cases.push_back({"no modem", nullptr, notConnected, "4G test: no modem"});
  // One case for each signal query, so a failure at any point of the exchange has to give the same
  // page, and the log line has to name the query that failed.
  for (const std::string& query : interface_4g::ScriptedLink::SignalQueries()) {
    // The handle is a copy of the status object itself, not a FakeModem, so its own reading code
    // runs over the scripted link. A copy per case keeps one failure from changing the start
    // values of the next.
    auto status = std::make_shared<interface_4g::Interface4GStatus>(before);
    auto link = std::make_shared<interface_4g::ScriptedLink>();
    link->fail = query;
    status->Mod = link;
    cases.push_back({"link fails on " + query,
                     status,
                     notConnected,
                     "4G test: the modem did not answer: AT timeout on " + query});
  }
  // Err is set while level 80 and the connected flag still stand in the same object; the error has
  // to win over them.
  interface_4g::Interface4GStatus failed = before;
  failed.Err = lib_util::Error("modem busy");
  cases.push_back({"modem double with Err",
                   std::make_shared<interface_4g::FakeModem>(failed),
                   notConnected,
                   "4G test: the modem did not answer: modem busy"});
  // A modem that answers but has no connection is an ordinary result: the same page, yet no error
  // line. Its level 80 must not be graded.
  cases.push_back({"modem double not connected",
                   std::make_shared<interface_4g::FakeModem>(interface_4g::Interface4GStatus(
                       "208010000000001", 80, false, "89330001", "Net")),
                   notConnected,
                   ""});
  // The old reading would grade as "strong" with its 80, while the link reports 61. "Medium"
  // therefore proves that the page shows the new reading.
  auto answering = std::make_shared<interface_4g::Interface4GStatus>(before);
  answering->Mod = std::make_shared<interface_4g::ScriptedLink>();  // level 61, connected
  cases.push_back({"link answers", answering, "5.1 Status: ~~level: Medium", ""});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the runs of the pass before, so that the texts and the single systemctl run checked
    // below belong to this case alone.
    runner.Clear();
    CaptureSink sink;
    screen.Modem = c.modem;
    screen.latestState = FOURG_TEST_STATE;
    EXPECT_EQ(OnButtonAction(screen, ENTER).text, c.want);
    EXPECT_EQ(Shown(),
              (Texts{"5.1 4G test~~in progress",
                     "5.1 4G test~~in progress.",
                     "5.1 4G test~~in progress..",
                     c.want}));
    // The restart of the PPP service is expected in every case, even when there is no modem to
    // ask.
    auto restarts = runner.RunsOf("systemctl");
    ASSERT_EQ(restarts.size(), 1u);
    EXPECT_EQ(restarts[0].args, (std::vector<std::string>{"restart", "quectel-ppp.service"}));
    if (c.logged.empty()) {
      EXPECT_TRUE(sink.Messages(Level::Error).empty());
    } else {
      EXPECT_EQ(sink.Messages(Level::Error), (Texts{c.logged}));
    }
  }
  // Each test's 3-second wait went through the test clock.
  EXPECT_EQ(Sleeps(), std::vector<std::chrono::microseconds>(cases.size(), 3s));
}

TEST_F(ScreenTest, AccessPointKeyReachesTheScreenAndNoLog) {
  // The space and the "%d" would come out changed if the key were split or used as a format
  // string, so the exact comparisons below cover that too.
  const std::string key = "Kx9!q z%d";
  entities::ControllerConfig controller;
  controller.AccessModeKey = key;
  ASSERT_THAT(ctx->SaveController(controller), IsOk());
  CaptureSink sink;  // every record, down to trace

  screen.latestState = SCREEN_QUESTION;
  StepResult step = OnButtonAction(screen, ENTER);

  const std::string want = "Access point on~~PW:" + key + "~~Browser Address:~~192.168.100.1";
  EXPECT_EQ(step.text, want);
  EXPECT_EQ(screen.lastMessage, want);
  EXPECT_EQ(Shown(),
            (Texts{"Access point~~in progress",
                   "access mode~~in progress.",
                   "access mode~~in progress..",
                   "Access point~~in progress...",
                   want}));
  // Gives the next two checks their meaning: if nothing had been captured, the absence of the key
  // would prove nothing.
  EXPECT_FALSE(sink.Records().empty());
  EXPECT_FALSE(sink.AnyContains(key));
  // A key cut off at the "!" or at the space would slip past the check for the whole key, so its
  // first three characters are looked for as well.
  EXPECT_FALSE(sink.AnyContains("Kx9"));
}

// The service's start run decides the page: a key and an address only for an
// access point that runs, and the service enabled for every boot only then.
TEST_F(ScreenTest, AccessPointPageFollowsTheServiceRun) {
  const std::string key = "Kx9!q z%d";
  entities::ControllerConfig controller;
  controller.AccessModeKey = key;
  ASSERT_THAT(ctx->SaveController(controller), IsOk());
  struct Case {
    std::string locale;
    int status;  // of every systemctl run; -1: the program is missing
    std::string text;
  };
  const std::string on = "Access point on~~PW:" + key + "~~Browser Address:~~192.168.100.1";
  // A status of 5 and a missing program lead to the same page. Under de_DE the failure page is
  // expected in English.
  for (const Case& c : {Case{"en_GB", 0, on},
                        Case{"en_GB", 5, "Access point~~not started"},
                        Case{"en_GB", -1, "Access point~~not started"},
                        Case{"fr_FR", 1, "Point d acces~~non demarre"},
                        Case{"es_ES", 1, "Punto de acceso~~no iniciado"},
                        Case{"de_DE", 1, "Access point~~not started"}}) {
    SCOPED_TRACE(c.locale + " " + std::to_string(c.status));
    languages::language::localizer.Set(c.locale);
    runner.Clear();
    if (c.status < 0)
      runner.SetStartFailure("systemctl");
    else
      runner.SetAnswer("systemctl", "", c.status);

    screen.latestState = SCREEN_QUESTION;
    EXPECT_EQ(OnButtonAction(screen, ENTER).text, c.text);

    Texts shown = Shown();
    // Four progress texts come before the result whether the service starts or not, which puts the
    // page's text at index 4. The assert keeps that index in range.
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[4], c.text);  // the driver's display of the page's text
    if (c.status != 0) {
      for (const std::string& t : shown) EXPECT_EQ(t.find(key), std::string::npos) << t;
    }
    std::vector<std::string> runs;
    // at throws for a run with fewer than two arguments, which fails the test instead of reading
    // past the end.
    for (const auto& r : runner.RunsOf("systemctl"))
      runs.push_back(r.args.at(0) + " " + r.args.at(1));
    if (c.status == 0) {
      EXPECT_EQ(runs, (Texts{"start hostapd.service", "enable hostapd.service"}));
    } else {
      EXPECT_EQ(runs, (Texts{"start hostapd.service"})) << "not enabled for every boot";
    }
  }
  // The localizer is a global object, so the de_DE of the last case would otherwise stay set
  // beyond the loop.
  languages::language::localizer.Set("en_GB");
}

// With no record there is no key, and the page leaves the place after "PW:" empty. That does not
// stop the service from being started and enabled.
TEST_F(ScreenTest, AccessPointWithoutAControllerStillStartsTheService) {
  EXPECT_EQ(enableAccessMode(screen, ENTER),
            "Access point on~~PW:~~Browser Address:~~192.168.100.1");
  auto runs = runner.RunsOf("systemctl");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].args, (std::vector<std::string>{"start", "hostapd.service"}));
  EXPECT_EQ(runs[1].args, (std::vector<std::string>{"enable", "hostapd.service"}));
}

// Calls the page function and not the driver, so the text is recorded once; through OnButtonAction
// the driver would show the returned text a second time.
TEST_F(ScreenTest, RebootRunsTheRebootProgramBetweenItsTexts) {
  runner.SetAnswer("reboot", "", 1);  // a failing reboot changes nothing on the page
  EXPECT_EQ(displayRebootOnging(screen, ENTER), "Rebooting...");
  // The records keep the order of the starts. Index 0 and 1 thus prove that the text is on the
  // display before the reboot program is started.
  auto runs = runner.Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].program, "oled_screen");
  ASSERT_FALSE(runs[0].args.empty());
  // The display program takes its text as the last argument; the arguments before it are not
  // checked here.
  EXPECT_EQ(runs[0].args.back(), "Rebooting...");
  EXPECT_EQ(runs[1].program, "reboot");
  EXPECT_TRUE(runs[1].args.empty());
}

}  // namespace
}  // namespace second_screen_test
