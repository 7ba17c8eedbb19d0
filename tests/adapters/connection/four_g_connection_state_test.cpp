// The 4G test: the systemctl and screen runs are recorded (no service is
// touched), the sleep is replaced (no test waits 3 seconds), the modem is a
// stand-in.
#include "adapters/connection/four_g_connection_state.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "connection_helpers.h"
#include "languages/language/language.h"
#include "lib_util/process/recording_runner.h"
#include "lib_util/time/clock.h"
#include "uses_cases/interfaces/fake_modem.h"

namespace connection_test {
namespace {

using interface_4g::FakeModem;
using lib_util::process::RecordingRunner;
using Args = std::vector<std::string>;

// Replaces the sleep for the test's life and records each wait with the
// number of runs made before it.
class SleepRecorder {
 public:
  // The function installed here keeps `this` and a reference to the runner. Declare the runner
  // first, so that it is destroyed last, and do not copy the recorder.
  explicit SleepRecorder(const RecordingRunner& runner) {
    lib_util::clock::SetSleepForTest([this, &runner](std::chrono::microseconds d) {
      waits.push_back(d);
      runs_before.push_back(runner.Runs().size());
    });
  }
  // Without this the replaced sleep would go on writing into a destroyed object in the tests that
  // follow.
  ~SleepRecorder() { lib_util::clock::SetSleepForTest(nullptr); }

  std::vector<std::chrono::microseconds> waits;
  // Filled together with `waits`: the entry at an index is the number of runs made before the wait
  // at the same index.
  std::vector<std::size_t> runs_before;
};

TEST(FourGConnectionState, RestartsThePppServiceWaitsThenAsksTheModem) {
  RecordingRunner runner;
  SleepRecorder sleep(runner);
  // The modem's status takes the level before the CCID, while the record compared below has IMSI,
  // CCID, level. The network name "Net" has no place in that record.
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
  // Screen, restart, screen make three runs. A wait placed right after the restart would record 2.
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
  // The wait is the same without a modem: the restart and the pause do not depend on having one to
  // ask.
  EXPECT_EQ(sleep.waits, std::vector<std::chrono::microseconds>{std::chrono::seconds(3)});
}

TEST(FourGConnectionState, TheControllerPassedInChangesNothing) {
  auto modem = std::make_shared<FakeModem>(
      interface_4g::Interface4GStatus("208150000000042", 52, true, "8933150000000000042", "Net"));
  // Each value differs from what the modem answers, so one copied from the controller would make
  // the two results unequal.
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
  // The same without a modem, where falling back on the stored values would be most tempting:
  // "stored-imsi" must not appear in the result.
  auto none_a = connection::FourGConnectionState({}, nullptr);
  auto none_b = connection::FourGConnectionState(other, nullptr);
  EXPECT_EQ(none_a, none_b);
}

TEST(FourGConnectionState, TextsInTheCurrentLanguage) {
  RecordingRunner runner;
  SleepRecorder sleep(runner);
  languages::language::localizer.Set("fr_FR");
  // No modem is needed, as both texts are shown before the modem would be asked. The result is
  // dropped.
  connection::FourGConnectionState({}, nullptr);
  languages::language::localizer.Set("en_GB");
  EXPECT_EQ(Lines(runner),
            (Args{
                "oled_screen -c -f0 -m 5.1 Test 4G~~en cours.",
                "systemctl restart quectel-ppp.service",
                "oled_screen -c -f0 -m 5.1 Test 4G~~en cours..",
            }));
}

}  // namespace
}  // namespace connection_test
