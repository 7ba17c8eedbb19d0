// The module identification pages: a unit is chosen and its cards blink
// their LEDs.
#include <string>

#include "adapters/hardware/display_screen.h"
#include "adapters/hardware/leds_blinking.h"
#include "adapters/second_screen/pages.h"
#include "entities/equipment.h"
#include "languages/language/language.h"
#include "uses_cases/device_conversions.h"

namespace second_screen {

using languages::language::T;

std::string displayModuleIdent(SecondScreenCtx& ctx, ButtonAction /*action*/) {
  // Entering the identification pages from this title starts at the first unit again.
  ctx.UnitNumber = 0;
  return T("6. Modules~~identification");
}

std::string nextInsideModuleIdent(SecondScreenCtx& ctx, ButtonAction action) {
  if (!ServicePresent(ctx.Gpersistence, "Identification page", "database")) {
    return T("There is no~~units in this~~installation");
  }
  // The list is read anew for each display, so the index kept in the context may no longer fit it
  // and is checked before use.
  auto [units, err] = ctx.Gpersistence->ListUnits();
  if (err || units.empty()) return T("There is no~~units in this~~installation");
  if (ctx.UnitNumber < 0 || ctx.UnitNumber >= static_cast<int>(units.size())) {
    // Units deleted since the index was set left it beyond the list: start
    // again at the first unit, whatever the action.
    ctx.UnitNumber = 0;
  } else if (action == NEXT) {
    // With three units, index 2 goes back to 0. ENTER and RETURN keep the index, so coming back
    // from the LED page shows the same unit again.
    ctx.UnitNumber = nextUnit(units, ctx.UnitNumber);
  }
  return T(unitInfo(ctx, units[ctx.UnitNumber]));
}

std::string unitInfo(SecondScreenCtx& ctx, const entities::Unit& unit) {
  // enterInsideModuleIden matches cards against this copy, so the unit last shown is the one that
  // blinks, even if the list changes in between.
  ctx.CurrentUnit = unit;
  // The index counts from 0 and the screen from 1: index 0 reads "6.1".
  return "6." + std::to_string(ctx.UnitNumber + 1) + T(" Identify~~") + T(unit.Equipment.Name) +
         T("~~Id Number=") + T(unit.Equipment.Id) + "?";
}

std::string enterInsideModuleIden(SecondScreenCtx& ctx, ButtonAction /*action*/) {
  // The test stops at the first absent service, so just that one is logged.
  if (!ServicePresent(ctx.Gpersistence, "LED page", "database") ||
      !ServicePresent(ctx.GremotePublisher, "LED page", "remote publisher")) {
    return T("cannot blink~~leds");
  }
  auto [devices, err] = ctx.Gpersistence->ListDevices();
  if (err) return T("cannot blink~~leds");
  for (const entities::IDevice& device : devices) {
    // The common head is enough to filter by unit and type; the full conversion is left to the
    // cards that match.
    entities::Device head = uses_cases::IDeviceToDevice(device);
    if (head.MonitoredUnitId != ctx.CurrentUnit.Equipment.Id) continue;
    if (head.Type == entities::DEVICE_GPIO) {
      hardware::ShowProgress(T("LEDs blink~~for one minute~~in progress..."));
      entities::ModuleGPIO gpio = uses_cases::IDeviceToModuleGpio(device);
      // LedsBlinking reads the record named by its first argument, so the other one is passed
      // empty.
      hardware::LedsBlinking("gpio", entities::ModuleMeasure(), gpio, *ctx.GremotePublisher);
    } else if (head.Type == entities::DEVICE_MEASURE) {
      entities::ModuleMeasure measure = uses_cases::IDeviceToModuleMeasure(device);
      hardware::ShowProgress(T("LEDs blink~~for one minute~~in progress..."));
      hardware::LedsBlinking("measure", measure, entities::ModuleGPIO(), *ctx.GremotePublisher);
    }
    // Energy meters have no LEDs to blink.
  }
  return T("blinking~~leds in progress...");
}

}  // namespace second_screen
