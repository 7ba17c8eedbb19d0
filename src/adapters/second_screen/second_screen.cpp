/*
 * Drives the menu as a table of states. OnButtonAction finds the row of latestState, takes the
 * target for the button pressed and hands it to show, which runs the target's page, passes the
 * text to the display function and records it in the context. The context carries everything from
 * one press to the next.
 */
#include "adapters/second_screen/second_screen.h"

#include <utility>

#include "adapters/second_screen/pages.h"

namespace second_screen {

// Each row holds the targets of NEXT, RETURN and ENTER, then the page function. NEXT from
// INITIAL_STATE walks the titles in a ring: connection, access point, support, 4G test, module
// identification, import/export and back. UNITS_STATE and INSIDE_MOD_IDEN name themselves as next,
// so that NEXT runs their page again and moves to another unit. NO_OP_STATE has no row of its own.
const std::map<StateValue, State> states = {
    {INITIAL_STATE, {CONNECTION_STATE, IMPORT_EXPORT, UNITS_STATE, displayInitial}},
    {UNITS_STATE, {UNITS_STATE, INITIAL_STATE, NO_OP_STATE, displayUnits}},
    {CONNECTION_STATE, {SCREEN_CONNECTION, INITIAL_STATE, CONNECTION_DETAILS, displayConnection}},
    {CONNECTION_DETAILS, {NO_OP_STATE, CONNECTION_STATE, NO_OP_STATE, displayConnectionDetails}},
    {FOURG_TEST_STATE, {MODULES_IDEN_STATE, SUPPORT_STATE, FOURG_STATE_OG, display4GState}},
    {SCREEN_CONNECTION, {SUPPORT_STATE, CONNECTION_STATE, SCREEN_QUESTION, screenConnection}},
    {SCREEN_QUESTION, {NO_OP_STATE, SCREEN_CONNECTION, ENABLE_ACCESS_POINT, screenQuestion}},
    {ENABLE_ACCESS_POINT, {NO_OP_STATE, SCREEN_CONNECTION, NO_OP_STATE, enableAccessMode}},
    {MODULES_IDEN_STATE, {IMPORT_EXPORT, FOURG_TEST_STATE, INSIDE_MOD_IDEN, displayModuleIdent}},
    {SUPPORT_STATE, {FOURG_TEST_STATE, SCREEN_CONNECTION, ASSISTANCE_SUPPORT, displaySupport}},
    {ASSISTANCE_SUPPORT, {REBOOT_STATE, SUPPORT_STATE, NO_OP_STATE, assistanceDisplay}},
    {EXPORT_CONFIG, {IMPORT_CONFIG, IMPORT_EXPORT, EXECUTE_EXPORT, exportStart}},
    {IMPORT_CONFIG, {NO_OP_STATE, EXPORT_CONFIG, EXECUTE_IMPORT, importStart}},
    {REBOOT_STATE, {NO_OP_STATE, ASSISTANCE_SUPPORT, REBOOT_ONGOING, displayReboot}},
    {INSIDE_MOD_IDEN,
     {INSIDE_MOD_IDEN, MODULES_IDEN_STATE, LED_IDENT_STATE, nextInsideModuleIdent}},
    {REBOOT_ONGOING, {NO_OP_STATE, REBOOT_STATE, NO_OP_STATE, displayRebootOnging}},
    {FOURG_STATE_OG, {NO_OP_STATE, FOURG_TEST_STATE, NO_OP_STATE, display4GStateOngoing}},
    {IMPORT_EXPORT, {INITIAL_STATE, MODULES_IDEN_STATE, EXPORT_CONFIG, importExportDisplay}},
    {LED_IDENT_STATE, {NO_OP_STATE, INSIDE_MOD_IDEN, NO_OP_STATE, enterInsideModuleIden}},
    {EXECUTE_EXPORT, {NO_OP_STATE, EXPORT_CONFIG, NO_OP_STATE, exportConfig}},
    {EXECUTE_IMPORT, {NO_OP_STATE, IMPORT_CONFIG, NO_OP_STATE, importConfig}},
};

const std::map<std::string, std::string> StateTranslation = {
    {"ok", ""},
    {"technical_alarm", ""},
    {"statistical_alarm", ""},
    {"low_level_alarm", ""},
    {"relearning", ""},
    {"recalculation", ""},
};

namespace {

// Makes `target` the current state, runs its page and shows its text.
StepResult show(SecondScreenCtx& ctx, StateValue target, ButtonAction action) {
  auto entry = states.find(target);
  if (entry == states.end()) {
    // A target without a row falls back to the initial page; the row of INITIAL_STATE must stay in
    // the table, as this second lookup is used unchecked.
    target = INITIAL_STATE;
    entry = states.find(target);
  }
  // Set before the page runs, so the page already finds its own state in the context.
  ctx.latestState = target;
  std::string text = entry->second.Display(ctx, action);
  if (ctx.displayFunc) {
    lib_util::IgnoreError(ctx.displayFunc(text), "left to the display function: no log here");
  }
  // Copied before the next line moves the text into the result.
  ctx.lastMessage = text;
  return StepResult{true, target, std::move(text)};
}

}  // namespace

std::string SecondScreenCtx::InitialState() { return show(*this, INITIAL_STATE, ENTER).text; }

StepResult OnButtonAction(SecondScreenCtx& ctx, ButtonAction action) {
  // A value outside the three buttons changes nothing: no page runs, and the result carries false
  // with the current state.
  if (action != ENTER && action != NEXT && action != RETURN) {
    return StepResult{false, ctx.latestState, {}};
  }
  auto entry = states.find(ctx.latestState);
  if (entry == states.end()) return show(ctx, INITIAL_STATE, action);
  const State& s = entry->second;
  StateValue target = action == ENTER ? s.Enter : action == NEXT ? s.Next : s.Prev;
  // Caught before show, which would find no row for NO_OP_STATE and jump to the initial page. Here
  // the screen and the state stay as they are.
  if (target == NO_OP_STATE) return StepResult{false, ctx.latestState, {}};
  return show(ctx, target, action);
}

}  // namespace second_screen
