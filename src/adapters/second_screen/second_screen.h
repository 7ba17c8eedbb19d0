// The second screen's menu: the button actions, the state identifiers, the
// table of the 21 menu states and the page context shared by the pages. The
// start of the screen's active period (TimeStart) and the standby task that
// starts the screensaver an hour after it are in standby.h.
//
// OnButtonAction walks the table as the button driver must: it is the one
// place that moves the context from state to state, used by the box's driver,
// the simulator and the tests.
//
// Thread-safety: the table and StateTranslation are built before main and
// never change. The context is not synchronised: pages and OnButtonAction
// run one at a time on the driver's thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "entities/unit.h"
#include "lib_util/error.h"
#include "lib_util/time/instant.h"
#include "uses_cases/interfaces/modem_interface.h"
#include "uses_cases/interfaces/persistence.h"
#include "uses_cases/interfaces/remote_publisher.h"
#include "uses_cases/interfaces/system.h"

namespace second_screen {

enum ButtonAction : int {
  ENTER = 0,
  NEXT = 1,
  RETURN = 2,
};

enum StateValue : int {
  INITIAL_STATE = 0,
  UNITS_STATE = 1,
  CONNECTION_STATE = 2,
  CONNECTION_DETAILS = 3,
  FOURG_TEST_STATE = 4,
  SCREEN_CONNECTION = 5,
  SCREEN_QUESTION = 6,
  ENABLE_ACCESS_POINT = 7,
  DISABLE_ACCESS_POINT = 8,     // not in the table
  DISABLE_ACCESS_POINT_OK = 9,  // not in the table
  MODULES_IDEN_STATE = 10,
  SUPPORT_STATE = 11,
  ASSISTANCE_SUPPORT = 12,
  EXPORT_CONFIG = 13,
  IMPORT_CONFIG = 14,
  REBOOT_STATE = 15,
  INSIDE_MOD_IDEN = 16,
  REBOOT_ONGOING = 17,
  FOURG_STATE_OG = 18,
  IMPORT_EXPORT = 19,
  LED_IDENT_STATE = 20,
  EXECUTE_EXPORT = 21,
  EXECUTE_IMPORT = 22,
  CNX_DETAIL_STATE = 23,  // not in the table
  NO_OP_STATE = 24,       // a target meaning: the action does nothing here
};

struct SecondScreenCtx;

// A page: the text to show for the state (already translated), given the
// context and the action that led to the state.
using PageFunc = std::string (*)(SecondScreenCtx& ctx, ButtonAction action);

// One entry of the table: the states reached with NEXT, RETURN and ENTER, and
// the state's page.
struct State {
  StateValue Next;
  StateValue Prev;
  StateValue Enter;
  PageFunc Display;
};

// The menu: exactly 21 entries (every StateValue but 8, 9, 23 and 24).
extern const std::map<StateValue, State> states;

// Unit state name -> text, the six unit states each with an empty text. No
// page reads it (the unit page holds its own labels).
extern const std::map<std::string, std::string> StateTranslation;

// The page context: one for the whole screen.
struct SecondScreenCtx {
  StateValue latestState = INITIAL_STATE;  // the current state
  std::shared_ptr<interfaces::Persistence> Gpersistence;
  std::shared_ptr<interfaces::RemotePublisher> GremotePublisher;   // for the LED command
  std::function<lib_util::Error(const std::string&)> displayFunc;  // shows a text
  std::string lastMessage;                                         // the text last shown
  int UnitNumber = 0;          // index of the unit shown by the unit pages; -1: before the first
  entities::Unit CurrentUnit;  // the unit last shown by a unit page
  std::shared_ptr<interfaces::System> systPers;  // system services; the USB key's Mount
  lib_util::Instant TimeStart;      // not used by the pages (they use second_screen::TimeStart)
  interface_4g::ModemHandle Modem;  // the 4G modem; null: none

  // Starts the menu: state 0 becomes the current state, its page runs (with
  // ENTER), its text is shown through displayFunc and kept in lastMessage.
  // Answers that text.
  std::string InitialState();
};

// What one button action did: whether a page ran, the state then current,
// and the text shown (empty when no page ran).
struct StepResult {
  bool shown = false;
  StateValue state = INITIAL_STATE;
  std::string text;
};

// Applies one button action to the context. From the entry of latestState the
// target is Enter, Next or Prev for ENTER, NEXT or RETURN. A target
// NO_OP_STATE, or an action other than the three, does nothing: no page runs.
// Otherwise the target becomes latestState, its page runs once with ctx and
// the action, its text is shown through displayFunc (whose error is left to
// it) and kept in lastMessage. A latestState without an entry (8, 9, 23 or
// any other) leads to state 0, shown like any target. Nothing is logged, so a
// screen text (the access-point key) never reaches the log.
StepResult OnButtonAction(SecondScreenCtx& ctx, ButtonAction action);

}  // namespace second_screen
