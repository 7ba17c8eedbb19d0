#include "adapters/connection/access_mode.h"

#include <chrono>

#include "adapters/connection/execute_command.h"
#include "adapters/hardware/display_screen.h"
#include "languages/language/language.h"
#include "lib_util/settings.h"
#include "lib_util/time/clock.h"

namespace connection {

using languages::language::T;

namespace {

// Wait between the PPP restart and the modem's answer.
constexpr std::chrono::seconds kPppSettleTime{3};

}  // namespace

void ActivateAcessMode() {
  const lib_util::Settings& s = lib_util::settings();
  ExecuteCommand(s.systemctl_program, {"start", s.access_point_unit});
  hardware::DisplayOnScreen(T("access mode~~in progress."));
  ExecuteCommand(s.systemctl_program, {"enable", s.access_point_unit});
  hardware::DisplayOnScreen(T("access mode~~in progress.."));
}

entities::CurrentConnectionStatus FourGConnectionState(entities::ControllerConfig /*controller*/,
                                                       interface_4g::ModemHandle modem) {
  const lib_util::Settings& s = lib_util::settings();
  hardware::DisplayOnScreen(T("5.1 4G test~~in progress."));
  ExecuteCommand(s.systemctl_program, {"restart", s.ppp_unit});
  hardware::DisplayOnScreen(T("5.1 4G test~~in progress.."));
  lib_util::clock::Sleep(kPppSettleTime);

  entities::CurrentConnectionStatus result;
  if (!modem) return result;
  interface_4g::Interface4GStatus status = modem->GetSignalInfo();
  result.IMSI = status.IMSI;
  result.CCID = status.CCID;
  result.Level = status.Level;
  result.Connected = status.Connected;
  return result;
}

}  // namespace connection
