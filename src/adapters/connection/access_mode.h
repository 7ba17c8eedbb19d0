// The controller's own Wi-Fi access point, which a technician switches on from
// the second screen. Both operations drive the access-point service with the
// systemctl program (settings().systemctl_program) through ExecuteCommand and
// show their progress on the screen (DisplayOnScreen) with translated texts
// whose dots grow with each step. (The 4G test, also started from the screen,
// is four_g_connection_state.h.)
//
// Both block the caller's thread; neither keeps state. Safe to call from
// several threads, though the screen then shows the texts interleaved.
#pragma once

#include "lib_util/error.h"

namespace connection {

// Starts the access-point service (settings().access_point_unit,
// "hostapd.service") and enables it, so it comes back at every boot, showing
// "access mode~~in progress." after the start and "access mode~~in
// progress.." after the enable. Answers the error of the start run (no
// error: the service runs), also logged at error level; a service that did
// not start is not enabled (the texts are still shown). A failing enable or
// screen command is only logged.
lib_util::Error ActivateAcessMode();

// Stops the access-point service and disables it, showing "Disable~~in
// progress." after the stop and "Disable~~in progress.." after the disable.
// Answers the error of the stop run (no error: the service no longer runs),
// also logged at error level; a service that did not stop is not disabled.
// For the box's other software: no page of the menu calls it.
lib_util::Error DeactivateAcessMode();

}  // namespace connection
