#include "adapters/connection/access_mode.h"

#include <chrono>

#include "adapters/connection/execute_command.h"
#include "adapters/hardware/display_screen.h"
#include "languages/language/language.h"
#include "lib_util/log/logger.h"
#include "lib_util/settings.h"
#include "lib_util/time/clock.h"

namespace connection {

namespace log = lib_util::log;
using languages::language::T;

namespace {

// Wait between the PPP restart and the modem's answer.
constexpr std::chrono::seconds kPppSettleTime{3};

}  // namespace

lib_util::Error ActivateAcessMode() {
  const lib_util::Settings& s = lib_util::settings();
  lib_util::Error err = ExecuteCommand(s.systemctl_program, {"start", s.access_point_unit}).second;
  if (err) log::Error("Access point not started: " + err.message());
  hardware::ShowProgress(T("access mode~~in progress."));
  // An access point that did not start is not enabled: it would be tried
  // again at every boot.
  if (!err) {
    lib_util::IgnoreError(
        ExecuteCommand(s.systemctl_program, {"enable", s.access_point_unit}).second,
        "logged with its output; the service runs, enabled or not");
  }
  hardware::ShowProgress(T("access mode~~in progress.."));
  return err;
}

lib_util::Error DeactivateAcessMode() {
  const lib_util::Settings& s = lib_util::settings();
  lib_util::Error err = ExecuteCommand(s.systemctl_program, {"stop", s.access_point_unit}).second;
  if (err) log::Error("Access point not stopped: " + err.message());
  hardware::ShowProgress(T("Disable~~in progress."));
  // Likewise an access point still running stays enabled.
  if (!err) {
    lib_util::IgnoreError(
        ExecuteCommand(s.systemctl_program, {"disable", s.access_point_unit}).second,
        "logged with its output; the service is stopped, disabled or not");
  }
  hardware::ShowProgress(T("Disable~~in progress.."));
  return err;
}

entities::CurrentConnectionStatus FourGConnectionState(entities::ControllerConfig /*controller*/,
                                                       interface_4g::ModemHandle modem) {
  const lib_util::Settings& s = lib_util::settings();
  hardware::ShowProgress(T("5.1 4G test~~in progress."));
  lib_util::IgnoreError(ExecuteCommand(s.systemctl_program, {"restart", s.ppp_unit}).second,
                        "logged with its output; the modem's answer below tells the state");
  hardware::ShowProgress(T("5.1 4G test~~in progress.."));
  lib_util::clock::Sleep(kPppSettleTime);

  entities::CurrentConnectionStatus result;
  if (!modem) {
    log::Error("4G test: no modem");
    return result;
  }
  interface_4g::Interface4GStatus status = modem->GetSignalInfo();
  if (status.Err) {
    // A failed query leaves the modem's previous values in the status: none
    // of them tells the state after the restart.
    log::Error("4G test: the modem did not answer: " + status.Err.message());
    return result;
  }
  result.IMSI = status.IMSI;
  result.CCID = status.CCID;
  result.Level = status.Level;
  result.Connected = status.Connected;
  return result;
}

}  // namespace connection
