// The pages that reach the network: the connection details, the 4G test and
// the controller's own access point (its title and question pages too).
#include <string>

#include "adapters/connection/access_mode.h"
#include "adapters/connection/connection_status.h"
#include "adapters/connection/four_g_connection_state.h"
#include "adapters/hardware/display_screen.h"
#include "adapters/second_screen/pages.h"
#include "languages/language/language.h"

namespace second_screen {

using languages::language::T;

namespace {

// A display program may echo what it shows: the keys of the record just read
// are masked in its logged output.
void maskKeysOf(const entities::ControllerConfig& controller) {
  hardware::SetDisplaySecrets({controller.AccessModeKey, controller.WifiKey});
}

// The stored controller record, or the empty record when it cannot be read.
entities::ControllerConfig controllerOrEmpty(SecondScreenCtx& ctx, std::string_view page) {
  if (!ServicePresent(ctx.Gpersistence, page, "database")) return entities::ControllerConfig();
  auto [controller, err] = ctx.Gpersistence->GetController();
  if (err) return entities::ControllerConfig();
  maskKeysOf(controller);
  return controller;
}

}  // namespace

std::string displayConnectionDetails(SecondScreenCtx& ctx, ButtonAction /*action*/) {
  if (!ServicePresent(ctx.Gpersistence, "Connection page", "database"))
    return T("Controller~~does not~~exist");
  auto [controller, err] = ctx.Gpersistence->GetController();
  if (err) return T("Controller~~does not~~exist");
  maskKeysOf(controller);
  // The check stores its result for the next display; this one shows the
  // record as it was read before it.
  connection::StartConnection(*ctx.Gpersistence, ctx.Modem);
  if (!controller.ConnectionMessage.empty() && controller.ConnectionStatus) {
    return "2.1~" + T(controller.ConnectionMessage) + "~~" + controller.ConnectionType;
  }
  return T("2.1 ~~not connected");
}

std::string display4GStateOngoing(SecondScreenCtx& ctx, ButtonAction /*action*/) {
  entities::ControllerConfig controller = controllerOrEmpty(ctx, "4G test page");
  hardware::ShowProgress(T("5.1 4G test~~in progress"));
  entities::CurrentConnectionStatus status =
      connection::FourGConnectionState(controller, ctx.Modem);
  // The test has logged why (no modem, or the modem's error); without a modem
  // its empty status shows the unconnected text.
  if (status.Connected) {
    return T("5.1 Status: ") + T(status.Message) + T("~~level: ") + T(SignalGrade(status.Level));
  }
  return T("5.1 Status:~~not connected") + T("~~Level: ") + T(status.Message);
}

std::string screenConnection(SecondScreenCtx&, ButtonAction) {
  return T("3. Sceen as an~~access point");
}
std::string screenQuestion(SecondScreenCtx&, ButtonAction) {
  return T("3.1 Connect~~screen via~~wifi?");
}

std::string enableAccessMode(SecondScreenCtx& ctx, ButtonAction /*action*/) {
  entities::ControllerConfig controller = controllerOrEmpty(ctx, "Access point page");
  hardware::ShowProgress(T("Access point~~in progress"));
  lib_util::Error err = connection::ActivateAcessMode();
  hardware::ShowProgress(T("Access point~~in progress..."));
  // No access point to join: neither its key nor its address is shown.
  if (err) return T("Access point~~not started");
  // The key goes to the screen only: this text is never logged.
  return T("Access point on~~PW:") + controller.AccessModeKey +
         T("~~Browser Address:~~192.168.100.1");
}

}  // namespace second_screen
