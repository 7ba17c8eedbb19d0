#include "adapters/connection/access_mode.h"

#include "adapters/connection/execute_command.h"
#include "adapters/hardware/display_screen.h"
#include "languages/language/language.h"
#include "lib_util/log/logger.h"
#include "lib_util/settings.h"

namespace connection {

namespace log = lib_util::log;
using languages::language::T;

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

}  // namespace connection
