// The page functions of the second screen's menu, one per state of the table
// (second_screen.h), and the helpers of the unit pages.
//
// A page answers the text to show for its state, translated through the
// global localizer; data shown on a page (unit names, identifiers, stored
// messages, error texts) pass through the printer too, and are shown as they
// stand when they are no catalogue key. Some pages first write an
// intermediate text to the display (hardware::DisplayOnScreen), whose error
// is ignored. Only nextInsideModuleIdent looks at the action.
//
// Every service handle of the context (Gpersistence, GremotePublisher,
// systPers, Modem) may be null: a page that needs an absent one logs why at
// error level and answers its failure text.
//
// Pages run one at a time on the driver's thread and modify the context
// without locking.
//
// Where they are defined: status_pages.cpp (the plants' state, the menu
// titles, support and reboot), connection_pages.cpp (connection details, 4G
// test, access point), module_pages.cpp (module identification), usb_pages.cpp
// (export and import).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/second_screen/second_screen.h"
#include "entities/unit.h"
#include "lib_util/log/logger.h"

namespace second_screen {

// Whether a service handle is set; when it is not, logs at error level
// "<page>: no <service>", the reason the page shows its failure text.
template <class Service>
bool ServicePresent(const std::shared_ptr<Service>& handle,
                    std::string_view page,
                    std::string_view service) {
  if (handle) return true;
  lib_util::log::Error(std::string(page) + ": no " + std::string(service));
  return false;
}

// --- Status pages ---

// 0: UnitNumber = -1; writes "1. State of~~the plants" to the display and
// answers it; when TimeStart is zero, sets it to now and starts the standby
// task. A task whose thread cannot be started is logged at error level and
// TimeStart set back to zero, so that the next initial page tries again.
std::string displayInitial(SecondScreenCtx& ctx, ButtonAction action);
// 1: the next unit (after the last, the first again) as unitDetails shows
// it; no units, a failed listing or no database: "There is~~no units".
std::string displayUnits(SecondScreenCtx& ctx, ButtonAction action);
// 2: "2. Connection~~status".
std::string displayConnection(SecondScreenCtx& ctx, ButtonAction action);
// 3: the connection as the stored controller record tells it, then a new
// connection check (StartConnection) that stores its result for the next
// display. No record (or no database): "Controller~~does not~~exist", and no
// check.
std::string displayConnectionDetails(SecondScreenCtx& ctx, ButtonAction action);
// 4: "5. 4G test".
std::string display4GState(SecondScreenCtx& ctx, ButtonAction action);
// 11: "4. Support".
std::string displaySupport(SecondScreenCtx& ctx, ButtonAction action);
// 12: the support text (telephone and e-mail).
std::string assistanceDisplay(SecondScreenCtx& ctx, ButtonAction action);
// 15: "4.2 Reboot the~~controller?".
std::string displayReboot(SecondScreenCtx& ctx, ButtonAction action);
// 17: writes "Rebooting..." to the display, runs the reboot and answers
// "Rebooting...".
std::string displayRebootOnging(SecondScreenCtx& ctx, ButtonAction action);
// 18: runs the 4G test and answers its status and signal grade: "5.1
// Status: ~~level: <grade>" when connected, else "5.1 Status:~~not
// connected~~Level: " (also when the modem's answer carried an error). No
// modem: the test still runs (PPP restart and wait), then "Modem not
// mounted".
std::string display4GStateOngoing(SecondScreenCtx& ctx, ButtonAction action);

// The index after unitIdx in a list of units.size() units: (n + unitIdx + 1)
// mod n, so -1 gives 0 and the last index gives 0. An empty list answers -1.
// Logs at debug level "Next unit, before:<unitIdx> after<result>".
int nextUnit(const std::vector<entities::Unit>& units, int unitIdx);
// Copies `unit` into CurrentUnit and answers
// "1.<UnitNumber+1> <Name>~~Id Number=<Id>~~" followed by one line
// "- <label>~~" per entry of its SimultaneousUnitState.
std::string unitDetails(SecondScreenCtx& ctx, const entities::Unit& unit);
// The label key of a unit state ("recalculation" -> "In recalculation");
// "Ok" for a state outside the six.
std::string UnitStateLabel(const std::string& unitState);
// The grade key of a 4G signal level: "No signal" (0-19), "Low" (20-34),
// "Medium" (35-69), "strong" (70-100); empty outside 0-100.
std::string SignalGrade(int level);

// --- Identification, access-point and USB pages ---

// 5: "3. Sceen as an~~access point".
std::string screenConnection(SecondScreenCtx& ctx, ButtonAction action);
// 6: "3.1 Connect~~screen via~~wifi?".
std::string screenQuestion(SecondScreenCtx& ctx, ButtonAction action);
// 7: switches the access point on (ActivateAcessMode) and answers its key,
// read from the controller record (empty when the record cannot be read),
// and the browser address. When the service did not start: "Access
// point~~not started", without key or address.
std::string enableAccessMode(SecondScreenCtx& ctx, ButtonAction action);
// 10: UnitNumber = 0; "6. Modules~~identification".
std::string displayModuleIdent(SecondScreenCtx& ctx, ButtonAction action);
// 16: the unit at UnitNumber, advanced first when the action is NEXT, as
// unitInfo shows it. An index outside the list (units deleted since) shows
// the first unit, with NEXT too. No units, a failed listing or no database:
// "There is no~~units in this~~installation".
std::string nextInsideModuleIdent(SecondScreenCtx& ctx, ButtonAction action);
// Copies `unit` into CurrentUnit and answers
// "6.<UnitNumber+1> Identify~~<Name>~~Id Number=<Id>?".
std::string unitInfo(SecondScreenCtx& ctx, const entities::Unit& unit);
// 20: makes every measure and GPIO card of CurrentUnit (MonitoredUnitId
// exactly its Id) blink, writing "LEDs blink~~for one minute~~in progress..."
// before each; answers "blinking~~leds in progress..." (also when no card
// matched). A failed listing, no database or no publisher: "cannot
// blink~~leds".
std::string enterInsideModuleIden(SecondScreenCtx& ctx, ButtonAction action);
// 19: "7. Import/Export~~USB".
std::string importExportDisplay(SecondScreenCtx& ctx, ButtonAction action);
// 13: "7.1 Export the~~config?".
std::string exportStart(SecondScreenCtx& ctx, ButtonAction action);
// 14: "7.2 Import the~~config?".
std::string importStart(SecondScreenCtx& ctx, ButtonAction action);
// 21: exports the configuration onto the USB key. No key mounted: the mount
// service's text, logged at error level, and nothing exported. Otherwise the
// export's error text, or "Export done!". No system service: "can't
// mount~~USB key"; no database: "error is~encountered".
std::string exportConfig(SecondScreenCtx& ctx, ButtonAction action);
// 22: imports the configuration from the USB key. No key mounted: the mount
// service's text, logged at error level, and nothing imported. Otherwise the
// import's error text, or "Import done!". No system service: "can't
// mount~~USB key"; no database: "error is~encountered".
std::string importConfig(SecondScreenCtx& ctx, ButtonAction action);

}  // namespace second_screen
