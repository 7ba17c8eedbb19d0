// The pages that show the state of the plants, the menu titles, the support
// page and the reboot.
#include <string>
#include <vector>

#include "adapters/hardware/display_screen.h"
#include "adapters/hardware/reboot.h"
#include "adapters/second_screen/pages.h"
#include "adapters/second_screen/standby.h"
#include "languages/language/language.h"
#include "languages/translations/catalog.h"
#include "lib_util/log/logger.h"
#include "lib_util/time/clock.h"

namespace second_screen {

namespace lg = lib_util::log;
using languages::language::T;

namespace {

// The support text: key 52 of the catalogue.
constexpr int kSupportTextKey = 52;

}  // namespace

// Resets the unit index to -1, so the next unit page starts at index 0: with 3 units, nextUnit
// works out (3 - 1 + 1) % 3 = 0.
std::string displayInitial(SecondScreenCtx& ctx, ButtonAction /*action*/) {
  ctx.UnitNumber = -1;
  std::string text = T("1. State of~~the plants");
  hardware::ShowProgress(text);
  // The start is stored before the task runs, because a task that finds zero reads the largest
  // elapsed time and would start the screensaver at once. Coming back here during a running period
  // finds a non-zero start, so it neither extends the period nor starts a second task.
  if (TimeStart.SetIfZero(lib_util::clock::Now())) {
    if (lib_util::Error err = StartStandByTask()) {
      // No task will end this period: zero again, so that a later initial
      // page tries anew.
      TimeStart.Store(lib_util::Instant());
      lg::Error("Standby task not started: " + err.message());
    }
  }
  return text;
}

std::string displayUnits(SecondScreenCtx& ctx, ButtonAction /*action*/) {
  if (!ServicePresent(ctx.Gpersistence, "Unit page", "database")) return T("There is~~no units");
  auto [units, err] = ctx.Gpersistence->ListUnits();
  if (err || units.empty()) return T("There is~~no units");
  // The list is read afresh on each call and may have shrunk. nextUnit brings an old index back
  // into range (index 5 with 3 units gives 0), and the empty list has already been turned away, so
  // the subscript below is valid.
  ctx.UnitNumber = nextUnit(units, ctx.UnitNumber);
  return unitDetails(ctx, units[ctx.UnitNumber]);
}

std::string displayConnection(SecondScreenCtx&, ButtonAction) { return T("2. Connection~~status"); }
std::string display4GState(SecondScreenCtx&, ButtonAction) { return T("5. 4G test"); }
std::string displaySupport(SecondScreenCtx&, ButtonAction) { return T("4. Support"); }
std::string displayReboot(SecondScreenCtx&, ButtonAction) {
  return T("4.2 Reboot the~~controller?");
}

std::string assistanceDisplay(SecondScreenCtx&, ButtonAction) {
  return T(languages::translations::MessageKey(kSupportTextKey));
}

std::string displayRebootOnging(SecondScreenCtx&, ButtonAction) {
  // Shown before the reboot is requested, since the returned text reaches the screen only after
  // this page has returned.
  hardware::ShowProgress(T("Rebooting..."));
  hardware::ExecuteReboot();
  return T("Rebooting...");
}

// Answers the index after unitIdx, wrapping to 0 after the last unit, or -1 for an empty list,
// which also avoids a division by zero. With 3 units, 2 gives 0, and -5 gives -1 % 3 = -1, then
// (-1 + 3) % 3 = 2.
int nextUnit(const std::vector<entities::Unit>& units, int unitIdx) {
  const int n = static_cast<int>(units.size());
  // A true modulo, so that no index a caller holds can give a negative answer.
  int next = n == 0 ? -1 : ((n + unitIdx + 1) % n + n) % n;
  lg::Debug("Next unit, before:", unitIdx, " after", next);
  return next;
}

// Answers the untranslated English label; unitDetails passes it through T.
std::string UnitStateLabel(const std::string& unitState) {
  if (unitState == entities::UNIT_STATE_TECHNICAL_ALARM) return "Technical alarm";
  if (unitState == entities::UNIT_STATE_STATISTICAL_ALARM) return "Statistical alarm";
  if (unitState == entities::UNIT_STATE_LOW_LEVEL_ALARM) return "Low level alarm";
  if (unitState == entities::UNIT_STATE_RELEARNING) return "In relearning";
  if (unitState == entities::UNIT_STATE_RECALCULATION) return "In recalculation";
  return "Ok";  // "ok" and any other value
}

// Each limit belongs to the grade above it: 19 is "No signal", 20 "Low", 35 "Medium" and 70
// "strong". A level outside 0 to 100 gives an empty text.
std::string SignalGrade(int level) {
  if (level < 0 || level > 100) return "";
  if (level < 20) return "No signal";
  if (level < 35) return "Low";
  if (level < 70) return "Medium";
  return "strong";
}

// Uses ctx.UnitNumber for the heading, so the caller sets it first; index 0 is shown as "1.1".
std::string unitDetails(SecondScreenCtx& ctx, const entities::Unit& unit) {
  ctx.CurrentUnit = unit;
  std::string lines;
  for (const std::string& state : unit.UnitFlagsAndAlarms.SimultaneousUnitState) {
    lines += "- " + T(UnitStateLabel(state)) + "~~";
  }
  return "1." + std::to_string(ctx.UnitNumber + 1) + " " + T(unit.Equipment.Name) +
         T("~~Id Number=") + T(unit.Equipment.Id) + "~~" + T(lines);
}

}  // namespace second_screen
