// The access-point activation and the 4G test: the systemctl and screen runs
// are recorded (no service is touched), the sleep is replaced (no test waits
// 3 seconds), the modem is a double.
#include "adapters/connection/access_mode.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "connection_helpers.h"
#include "languages/language/language.h"
#include "lib_util/log/capture_sink.h"
#include "lib_util/process/recording_runner.h"
#include "lib_util/time/clock.h"
#include "support/error_matchers.h"
#include "uses_cases/interfaces/fake_modem.h"

using test_support::IsOk;

namespace connection_test {
namespace {

using interface_4g::FakeModem;
using lib_util::log::CaptureSink;
using lib_util::log::Level;
using lib_util::process::RecordingRunner;
using Args = std::vector<std::string>;

// Each run as "program arg arg ...".
std::vector<std::string> Lines(const RecordingRunner& runner) {
  std::vector<std::string> out;
  for (const auto& r : runner.Runs()) {
    std::string line = r.program;
    for (const auto& a : r.args) line += " " + a;
    out.push_back(line);
  }
  return out;
}

// Replaces the sleep for the test's life and records each wait with the
// number of runs made before it.
class SleepRecorder {
 public:
  explicit SleepRecorder(const RecordingRunner& runner) {
    lib_util::clock::SetSleepForTest([this, &runner](std::chrono::microseconds d) {
      waits.push_back(d);
      runs_before.push_back(runner.Runs().size());
    });
  }
  ~SleepRecorder() { lib_util::clock::SetSleepForTest(nullptr); }

  std::vector<std::chrono::microseconds> waits;
  std::vector<std::size_t> runs_before;
};

TEST(ActivateAcessMode, StartsThenEnablesTheServiceShowingGrowingDots) {
  RecordingRunner runner;
  CaptureSink sink;
  EXPECT_THAT(connection::ActivateAcessMode(), IsOk());
  EXPECT_EQ(Lines(runner),
            (Args{
                "systemctl start hostapd.service",
                "oled_screen -c -f0 -m access mode~~in progress.",
                "systemctl enable hostapd.service",
                "oled_screen -c -f0 -m access mode~~in progress..",
            }));
  EXPECT_EQ(sink.Count(Level::Info, "Exec: systemctl"), 2);
  EXPECT_TRUE(sink.MessagesUpTo(Level::Error).empty());
}

TEST(DeactivateAcessMode, StopsThenDisablesTheServiceShowingGrowingDots) {
  RecordingRunner runner;
  CaptureSink sink;
  EXPECT_THAT(connection::DeactivateAcessMode(), IsOk());
  EXPECT_EQ(Lines(runner),
            (Args{
                "systemctl stop hostapd.service",
                "oled_screen -c -f0 -m Disable~~in progress.",
                "systemctl disable hostapd.service",
                "oled_screen -c -f0 -m Disable~~in progress..",
            }));
  EXPECT_TRUE(sink.MessagesUpTo(Level::Error).empty());
}

// Both operations answer the error of their first run, log it, and show
// both texts whatever fails; the second run (enable, disable) only follows a
// first run that succeeded, so that a service that did not start is not
// enabled for every boot, nor one that did not stop disabled.
TEST(AccessModeOperations, AnswerTheFirstRunsErrorAndSkipTheSecondRunAfterIt) {
  test_support::ScopedSettings guard;
  lib_util::settings().systemctl_program = "/opt/test/systemctl";
  lib_util::settings().access_point_unit = "ap-test.service";
  struct Op {
    const char* name;
    lib_util::Error (*run)();
    std::string first, second, dot1, dot2, logged;
  };
  // clang-format off
  const Op ops[] = {
      {"activate", connection::ActivateAcessMode, "start", "enable", "access mode~~in progress.",
       "access mode~~in progress..", "Access point not started: "},
      {"deactivate", connection::DeactivateAcessMode, "stop", "disable", "Disable~~in progress.",
       "Disable~~in progress..", "Access point not stopped: "},
  };
  // clang-format on
  struct Case {
    const char* name;
    bool start_fails;
    int status;
    std::string err;  // the error answered, empty for none
  };
  const Case cases[] = {
      {"program missing", true, 0, "/opt/test/systemctl: cannot start: No such file or directory"},
      {"unit fails", false, 5, "/opt/test/systemctl: exit status 5"},
      {"unit runs", false, 0, ""},
  };
  for (const Op& op : ops) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(op.name) + ", " + c.name);
      RecordingRunner runner;
      if (c.start_fails)
        runner.SetStartFailure("/opt/test/systemctl");
      else
        runner.SetAnswer("/opt/test/systemctl", "Failed: ap-test.service\n", c.status);
      runner.SetAnswer("oled_screen", "", 1);
      CaptureSink sink;
      lib_util::Error err = op.run();
      EXPECT_EQ(err.message(), c.err);
      Args want = {"/opt/test/systemctl " + op.first + " ap-test.service",
                   "oled_screen -c -f0 -m " + op.dot1};
      if (c.err.empty()) want.push_back("/opt/test/systemctl " + op.second + " ap-test.service");
      want.push_back("oled_screen -c -f0 -m " + op.dot2);
      EXPECT_EQ(Lines(runner), want);
      EXPECT_EQ(sink.Has(Level::Error, op.logged + c.err), !c.err.empty());
    }
  }
}

TEST(FourGConnectionState, RestartsThePppServiceWaitsThenAsksTheModem) {
  RecordingRunner runner;
  SleepRecorder sleep(runner);
  auto modem = std::make_shared<FakeModem>(
      interface_4g::Interface4GStatus("208150000000042", 52, true, "8933150000000000042", "Net"));

  entities::CurrentConnectionStatus got = connection::FourGConnectionState({}, modem);

  EXPECT_EQ(
      got,
      (entities::CurrentConnectionStatus{"208150000000042", "8933150000000000042", 52, true, ""}));
  EXPECT_EQ(modem->SignalInfoCalls(), 1);
  EXPECT_EQ(Lines(runner),
            (Args{
                "oled_screen -c -f0 -m 5.1 4G test~~in progress.",
                "systemctl restart quectel-ppp.service",
                "oled_screen -c -f0 -m 5.1 4G test~~in progress..",
            }));
  EXPECT_EQ(sleep.waits, std::vector<std::chrono::microseconds>{std::chrono::seconds(3)});
  EXPECT_EQ(sleep.runs_before, std::vector<std::size_t>{3})
      << "the wait comes after the second text";
}

TEST(FourGConnectionState, WithoutAModemTheEmptyRecordAfterTheWait) {
  RecordingRunner runner;
  runner.SetAnswer("systemctl", "", 1);  // a failing restart changes nothing
  SleepRecorder sleep(runner);
  entities::CurrentConnectionStatus got = connection::FourGConnectionState({}, nullptr);
  EXPECT_EQ(got, entities::CurrentConnectionStatus{});
  EXPECT_EQ(runner.RunsOf("systemctl").size(), 1u);
  EXPECT_EQ(sleep.waits, std::vector<std::chrono::microseconds>{std::chrono::seconds(3)});
}

TEST(FourGConnectionState, TheControllerPassedInChangesNothing) {
  auto modem = std::make_shared<FakeModem>(
      interface_4g::Interface4GStatus("208150000000042", 52, true, "8933150000000000042", "Net"));
  entities::ControllerConfig other;
  other.IMSI = "stored-imsi";
  other.CCID = "stored-ccid";
  other.Level = 99;
  other.ConnectionStatus = false;
  other.ConnectionType = "none";
  other.ConnectionMessage = "stored message";
  RecordingRunner runner;
  SleepRecorder sleep(runner);
  auto a = connection::FourGConnectionState({}, modem);
  auto b = connection::FourGConnectionState(other, modem);
  EXPECT_EQ(a, b);
  EXPECT_EQ(b.Message, "");
  auto none_a = connection::FourGConnectionState({}, nullptr);
  auto none_b = connection::FourGConnectionState(other, nullptr);
  EXPECT_EQ(none_a, none_b);
}

TEST(FourGConnectionState, TextsInTheCurrentLanguage) {
  RecordingRunner runner;
  SleepRecorder sleep(runner);
  languages::language::localizer.Set("fr_FR");
  connection::FourGConnectionState({}, nullptr);
  lib_util::IgnoreError(connection::ActivateAcessMode(), "only the texts shown matter here");
  lib_util::IgnoreError(connection::DeactivateAcessMode(), "only the texts shown matter here");
  languages::language::localizer.Set("en_GB");
  EXPECT_EQ(Lines(runner),
            (Args{
                "oled_screen -c -f0 -m 5.1 Test 4G~~en cours.",
                "systemctl restart quectel-ppp.service",
                "oled_screen -c -f0 -m 5.1 Test 4G~~en cours..",
                "systemctl start hostapd.service",
                "oled_screen -c -f0 -m mode acces~~en cours.",
                "systemctl enable hostapd.service",
                "oled_screen -c -f0 -m mode acces~~en cours..",
                "systemctl stop hostapd.service",
                "oled_screen -c -f0 -m Desactivation~~en cours.",
                "systemctl disable hostapd.service",
                "oled_screen -c -f0 -m Desactivation~~en cours..",
            }));
}

}  // namespace
}  // namespace connection_test
