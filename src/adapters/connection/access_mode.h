// The two operations a technician starts from the second screen: switching on
// the controller's own Wi-Fi access point, and the 4G test. Both drive system
// services with the systemctl program (settings().systemctl_program) through
// ExecuteCommand and show their progress on the screen (DisplayOnScreen) with
// translated texts whose dots grow with each step.
//
// Both block the caller's thread; neither keeps state. Safe to call from
// several threads, though the screen then shows the texts interleaved.
#pragma once

#include "entities/controller.h"
#include "entities/service_records.h"
#include "lib_util/error.h"
#include "uses_cases/interfaces/modem_interface.h"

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

// The 4G test: shows "5.1 4G test~~in progress.", restarts the PPP service
// (settings().ppp_unit, "quectel-ppp.service"), shows "5.1 4G test~~in
// progress..", waits 3 seconds (lib_util::clock::Sleep), then answers the
// modem's IMSI, CCID, Level and Connected with an empty Message. No modem, or
// a modem whose answer carries an error (Err; its other fields are then
// values from before): the empty record (not connected, level 0), and the
// reason logged at error level. A failing restart is only logged.
// `controller` is not used.
entities::CurrentConnectionStatus FourGConnectionState(entities::ControllerConfig controller,
                                                       interface_4g::ModemHandle modem);

}  // namespace connection
