// The display program's output in the log, with real stub programs: a display
// stub that echoes the text it is given (and a line of its own naming the
// Wi-Fi key), and a systemctl stub that succeeds. The keys never reach the
// log; what the display program printed otherwise does.
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "adapters/hardware/display_screen.h"
#include "adapters/second_screen/pages.h"
#include "adapters/second_screen/second_screen.h"
#include "languages/language/language.h"
#include "lib_util/log/capture_sink.h"
#include "lib_util/settings.h"
#include "support/error_matchers.h"
#include "support/settings.h"
#include "support/store_fixture.h"

using test_support::IsOk;

namespace second_screen_test {
namespace {

namespace fs = std::filesystem;
using lib_util::log::CaptureSink;
using lib_util::log::Level;
using second_screen::ENTER;
using second_screen::OnButtonAction;
using second_screen::SCREEN_QUESTION;
using second_screen::SecondScreenCtx;

// Shows the access point page with real child processes instead of the recording runner and reads
// what reaches the log. SetUp writes two shell scripts into a new temporary directory and points
// the settings at them; TearDown undoes this and clears the display secrets. The test stores both
// keys in the controller record, presses ENTER and expects each display text in the log with the
// keys masked, while the page's own answer still holds the access key.
constexpr const char* kAccessKey = "ap-Key-31337";
constexpr const char* kWifiKey = "wifi-Key-777";

class DisplayLogTest : public test_support::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // Has to come before the two program paths are changed below, so that the reset in TearDown
    // brings the earlier values back.
    settings_.emplace();
    // mkdtemp writes the final name over the six X, so it needs a writable buffer and not a
    // literal.
    std::string pattern = (fs::temp_directory_path() / "display-log-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // The script echoes its fourth argument, the text to display, and adds the Wi-Fi key, which
    // the page itself never shows.
    Script("display",
           "#!/bin/sh\nprintf '%s\\n' \"$4\"\nprintf 'joined wlan0 psk=%s\\n' '" +
               std::string(kWifiKey) + "'\n");
    Script("systemctl", "#!/bin/sh\nexit 0\n");
    lib_util::settings().display_program = (dir_ / "display").string();
    lib_util::settings().systemctl_program = (dir_ / "systemctl").string();
    languages::language::localizer.Set("en_GB");
  }
  void TearDown() override {
    settings_.reset();
    hardware::SetDisplaySecrets({});
    // With an error_code remove_all reports a failure instead of throwing, so StoreTest::TearDown
    // is still reached.
    std::error_code ec;
    fs::remove_all(dir_, ec);
    StoreTest::TearDown();
  }

  void Script(const std::string& name, const std::string& body) {
    // The temporary stream is closed at the end of this statement, so the script is complete
    // before it is run.
    std::ofstream(dir_ / name) << body;
    fs::permissions(dir_ / name, fs::perms::owner_all);
  }

  fs::path dir_;
  std::optional<test_support::ScopedSettings> settings_;
};

TEST_F(DisplayLogTest, EchoedKeysAreMaskedAndTheRestOfTheOutputKept) {
  entities::ControllerConfig controller;
  controller.AccessModeKey = kAccessKey;
  controller.WifiKey = kWifiKey;
  ASSERT_THAT(ctx->SaveController(controller), IsOk());
  SecondScreenCtx screen;
  screen.Gpersistence = ctx;
  screen.displayFunc = hardware::DisplayOnScreen;
  screen.latestState = SCREEN_QUESTION;
  CaptureSink sink;

  const std::string want =
      std::string("Access point on~~PW:") + kAccessKey + "~~Browser Address:~~192.168.100.1";
  EXPECT_EQ(OnButtonAction(screen, ENTER).text, want);

  // Both keys have 12 characters and the mask has 8, so it does not give away their length.
  const std::string wifiLine = "joined wlan0 psk=********\n";
  for (const std::string& shown :
       {std::string("Access point~~in progress"),
        std::string("access mode~~in progress."),
        std::string("access mode~~in progress.."),
        std::string("Access point~~in progress..."),
        std::string("Access point on~~PW:********~~Browser Address:~~192.168.100.1")}) {
    // One record holds the output of one run: the echoed text, a newline and the script's own
    // line.
    EXPECT_TRUE(sink.Has(Level::Info, shown + "\n" + wifiLine)) << shown;
  }
  EXPECT_FALSE(sink.AnyContains(kAccessKey));
  EXPECT_FALSE(sink.AnyContains(kWifiKey));
}

}  // namespace
}  // namespace second_screen_test
