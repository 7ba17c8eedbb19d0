// The USB branch: its title and question pages, and the pages that export
// the configuration onto the USB key and import it back.
#include <string>

#include "adapters/hardware/display_screen.h"
#include "adapters/second_screen/pages.h"
#include "languages/language/language.h"
#include "lib_util/log/logger.h"

namespace second_screen {

namespace lg = lib_util::log;
using languages::language::T;

namespace {

// Whether a USB key is mounted. When none is, logs the mount service's text
// and answers it, translated, as the page's text.
bool keyMounted(SecondScreenCtx& ctx, std::string_view page, std::string* pageText) {
  if (!ServicePresent(ctx.systPers, page, "system service")) {
    *pageText = T("can't mount~~USB key");
    return false;
  }
  auto [text, mounted] = ctx.systPers->HasUsbAlreadyMounted();
  if (mounted) return true;
  lg::Error("no usb key mounted with message:", text);
  *pageText = T(text);
  return false;
}

}  // namespace

std::string importExportDisplay(SecondScreenCtx&, ButtonAction) {
  return T("7. Import/Export~~USB");
}
std::string exportStart(SecondScreenCtx&, ButtonAction) { return T("7.1 Export the~~config?"); }
std::string importStart(SecondScreenCtx&, ButtonAction) { return T("7.2 Import the~~config?"); }

std::string exportConfig(SecondScreenCtx& ctx, ButtonAction /*action*/) {
  hardware::ShowProgress(T("export in~~progress..."));
  // Checked here as on import: the export alone would report success without a key.
  std::string noKeyText;
  if (!keyMounted(ctx, "USB export", &noKeyText)) return noKeyText;
  if (!ServicePresent(ctx.Gpersistence, "USB export", "database")) return T("error is~encountered");
  lib_util::Error err = ctx.Gpersistence->ExportConfig(*ctx.systPers);
  return T(err ? err.message() : "Export done!");
}

std::string importConfig(SecondScreenCtx& ctx, ButtonAction /*action*/) {
  hardware::ShowProgress(T("Import in~~progress..."));
  std::string noKeyText;
  if (!keyMounted(ctx, "USB import", &noKeyText)) return noKeyText;
  if (!ServicePresent(ctx.Gpersistence, "USB import", "database")) return T("error is~encountered");
  lib_util::Error err = ctx.Gpersistence->ImportConfig(*ctx.systPers);
  return T(err ? err.message() : "Import done!");
}

}  // namespace second_screen
