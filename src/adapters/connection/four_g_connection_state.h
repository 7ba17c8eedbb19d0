// The 4G test a technician starts from the second screen: it restarts the PPP
// service with the systemctl program (settings().systemctl_program) through
// ExecuteCommand, shows its progress on the screen (DisplayOnScreen) with
// translated texts whose dots grow with each step, then asks the modem.
//
// Blocks the caller's thread; keeps no state. Safe to call from several
// threads, though the screen then shows the texts interleaved.
#pragma once

#include "entities/controller.h"
#include "entities/service_records.h"
#include "uses_cases/interfaces/modem_interface.h"

namespace connection {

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
