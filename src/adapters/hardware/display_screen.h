// Writing on the second screen's OLED display and starting its screensaver.
// Both are programs of the box run as child processes through the command
// layer; the screen text is passed unchanged as one argument (no shell, no
// quoting), its "~~" and "~" line breaks left to the display program.
//
// Each call blocks until its child ends. Calls are not serialised: the standby
// task may start the screensaver while a page writes to the display. The
// secrets to mask are safe to set and read from any thread.
#pragma once

#include <string>
#include <vector>

#include "lib_util/error.h"
#include "lib_util/settings.h"

namespace hardware {

// The display program ("oled_screen", found through the search path).
inline std::string& command() { return lib_util::settings().display_program; }
// The screensaver program (by absolute path).
inline std::string& commandS() { return lib_util::settings().screensaver_program; }

// Runs the display program with "-c", "-f0", "-m", message. Success: its
// output is logged at info level, no error, with every occurrence of a
// display secret (below) masked as a secret field of a record is
// ("********"). Failure (it could not start or ended with a failure status):
// "error when display to screen:" + the error is logged at error level and
// the error returned.
lib_util::Error DisplayOnScreen(const std::string& message);

// Shows a progress text ("...~~in progress."): a failure is logged by
// DisplayOnScreen and changes nothing of the work under way.
inline void ShowProgress(const std::string& message) {
  lib_util::IgnoreError(DisplayOnScreen(message), "logged by DisplayOnScreen");
}

// The texts masked in the display program's logged output: the pages set the
// access-point key and the Wi-Fi key of the controller record each time they
// read it, since a display program may echo the text it shows. Empty texts
// are ignored; the set replaces the previous one.
void SetDisplaySecrets(std::vector<std::string> secrets);

// `text` with every occurrence of each display secret replaced by
// "********", longer secrets first.
std::string MaskDisplaySecrets(std::string text);

// Runs the screensaver with "start". Success: its output is logged at debug
// level, no error. Failure: "error: = " + the error is logged at info level and
// the error returned.
lib_util::Error StandByScreen();

}  // namespace hardware
