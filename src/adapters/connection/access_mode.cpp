#include "adapters/connection/access_mode.h"

#include "adapters/connection/execute_command.h"
#include "adapters/hardware/display_screen.h"
#include "languages/language/language.h"
#include "lib_util/log/logger.h"
#include "lib_util/settings.h"

namespace connection {

namespace {

// One switch of the access point: the systemctl command that switches the
// service now, the one that makes the boot follow, the texts shown after
// each, and what is logged when the first fails.
struct AccessPointSwitch {
  const char* now;          // "start", "stop"
  const char* atBoot;       // "enable", "disable"
  const char* firstText;    // shown after the first command
  const char* secondText;   // shown after the second
  const char* failureText;  // logged before the first command's error
};

// Runs the first command, then the second only when the first succeeded: an
// access point that did not start is not enabled (it would be tried again at
// every boot), and likewise one still running stays enabled. Answers the
// first command's error.
lib_util::Error SwitchAccessPoint(const AccessPointSwitch& sw) {
  using languages::language::T;
  const lib_util::Settings& s = lib_util::settings();
  lib_util::Error err = ExecuteCommand(s.systemctl_program, {sw.now, s.access_point_unit}).second;
  if (err) lib_util::log::Error(sw.failureText + err.message());
  hardware::ShowProgress(T(sw.firstText));
  if (!err) {
    lib_util::IgnoreError(
        ExecuteCommand(s.systemctl_program, {sw.atBoot, s.access_point_unit}).second,
        "logged with its output; the service is as asked, whatever the boot does");
  }
  hardware::ShowProgress(T(sw.secondText));
  return err;
}

// clang-format off
constexpr AccessPointSwitch kStartAccessPoint = {
    "start", "enable", "access mode~~in progress.", "access mode~~in progress..",
    "Access point not started: "};
constexpr AccessPointSwitch kStopAccessPoint = {
    "stop", "disable", "Disable~~in progress.", "Disable~~in progress..",
    "Access point not stopped: "};
// clang-format on

}  // namespace

lib_util::Error ActivateAcessMode() { return SwitchAccessPoint(kStartAccessPoint); }

lib_util::Error DeactivateAcessMode() { return SwitchAccessPoint(kStopAccessPoint); }

}  // namespace connection
