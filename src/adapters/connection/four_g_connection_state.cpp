#include "adapters/connection/four_g_connection_state.h"

#include <chrono>

#include "adapters/connection/execute_command.h"
#include "adapters/hardware/display_screen.h"
#include "languages/language/language.h"
#include "lib_util/log/logger.h"
#include "lib_util/settings.h"
#include "lib_util/time/clock.h"

namespace connection {

namespace {

// Wait between the PPP restart and the modem's answer.
constexpr std::chrono::seconds kPppSettleTime{3};

}  // namespace

entities::CurrentConnectionStatus FourGConnectionState(entities::ControllerConfig /*controller*/,
                                                       interface_4g::ModemHandle modem) {
  using languages::language::T;
  const lib_util::Settings& s = lib_util::settings();
  hardware::ShowProgress(T("5.1 4G test~~in progress."));
  lib_util::IgnoreError(ExecuteCommand(s.systemctl_program, {"restart", s.ppp_unit}).second,
                        "logged with its output; the modem's answer below tells the state");
  hardware::ShowProgress(T("5.1 4G test~~in progress.."));
  lib_util::clock::Sleep(kPppSettleTime);

  entities::CurrentConnectionStatus result;
  if (!modem) {
    lib_util::log::Error("4G test: no modem");
    return result;
  }
  interface_4g::Interface4GStatus status = modem->GetSignalInfo();
  if (status.Err) {
    // A failed query leaves the modem's previous values in the status: none
    // of them tells the state after the restart.
    lib_util::log::Error("4G test: the modem did not answer: " + status.Err.message());
    return result;
  }
  result.IMSI = status.IMSI;
  result.CCID = status.CCID;
  result.Level = status.Level;
  result.Connected = status.Connected;
  return result;
}

}  // namespace connection
