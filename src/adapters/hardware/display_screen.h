// Writing on the second screen's OLED display and starting its screensaver.
// Both are programs of the box run as child processes through the command
// layer; the screen text is passed unchanged as one argument (no shell, no
// quoting), its "~~" and "~" line breaks left to the display program.
//
// Each call blocks until its child ends. Calls are not serialised: the standby
// task may start the screensaver while a page writes to the display.
#pragma once

#include <string>

#include "lib_util/error.h"
#include "lib_util/settings.h"

namespace hardware {

// The display program ("oled_screen", found through the search path).
inline std::string& command() { return lib_util::settings().display_program; }
// The screensaver program (by absolute path).
inline std::string& commandS() { return lib_util::settings().screensaver_program; }

// Runs the display program with "-c", "-f0", "-m", message. Success: its
// output is logged at info level, no error. Failure (it could not start or
// ended with a failure status): "error when display to screen:" + the error is
// logged at error level and the error returned.
lib_util::Error DisplayOnScreen(const std::string& message);

// Runs the screensaver with "start". Success: its output is logged at debug
// level, no error. Failure: "error: = " + the error is logged at info level and
// the error returned.
lib_util::Error StandByScreen();

}  // namespace hardware
