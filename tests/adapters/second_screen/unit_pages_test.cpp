// The unit pages and the identification pages on the fixture installation.
#include <string>
#include <vector>

#include "lib_util/log/capture_sink.h"
#include "screen_fixture.h"
#include "support/error_matchers.h"

using test_support::IsOk;

namespace second_screen_test {
namespace {

using lib_util::log::CaptureSink;
using lib_util::log::Level;
using second_screen::ButtonAction;
using second_screen::displayModuleIdent;
using second_screen::displayUnits;
using second_screen::ENTER;
using second_screen::enterInsideModuleIden;
using second_screen::FOURG_TEST_STATE;
using second_screen::LED_IDENT_STATE;
using second_screen::NEXT;
using second_screen::nextInsideModuleIdent;
using second_screen::nextUnit;
using second_screen::OnButtonAction;
using second_screen::RETURN;

// The driver must come from the initial page, since ENTER there opens the units page and each NEXT
// after it steps to the following unit. With three units stored, the fourth step wraps round to
// unit "1".
TEST_F(ScreenTest, UnitsPageWalksTheUnitsInACircle) {
  SeedInstallation();
  screen.InitialState();
  // Shown() counts display runs from the start of the test, so those made so far are dropped to
  // let it be compared with the four page texts alone.
  runner.Clear();
  Texts texts;
  std::vector<std::string> current;
  for (int i = 0; i < 4; ++i) {
    texts.push_back(OnButtonAction(screen, i == 0 ? ENTER : NEXT).text);
    current.push_back(screen.CurrentUnit.Equipment.Id);
  }
  // Unit "2" carries the state "x", which has no label of its own and comes out as Ok. Unit "3"
  // has no states, so its text ends after the id line.
  EXPECT_EQ(texts,
            (Texts{"1.1 A~~Id Number=1~~- Ok~~",
                   "1.2 B~~Id Number=2~~- In recalculation~~- Ok~~",
                   "1.3 C~~Id Number=3~~",
                   "1.1 A~~Id Number=1~~- Ok~~"}));
  EXPECT_EQ(current, (std::vector<std::string>{"1", "2", "3", "1"}));
  EXPECT_EQ(screen.CurrentUnit.Equipment.Name, "A");
  EXPECT_EQ(screen.CurrentUnit.UnitFlagsAndAlarms.SimultaneousUnitState.vec(),
            std::vector<std::string>{"ok"});
  EXPECT_EQ(Shown(), texts);  // the unit page writes nothing of its own
}

TEST_F(ScreenTest, UnitLabelsForEveryState) {
  ASSERT_THAT(ctx->SaveUnit(MakeUnit("7",
                                     "Plant",
                                     {"ok",
                                      "technical_alarm",
                                      "statistical_alarm",
                                      "low_level_alarm",
                                      "relearning",
                                      "recalculation",
                                      "",
                                      "OK"})),
              IsOk());
  screen.UnitNumber = -1;
  // The number after "1." is the position in the list, not the id: the sole unit has id 7 and
  // still shows 1.1. Labels follow the order of the states and are not merged, so "ok", "" and
  // "OK" give three Ok lines.
  EXPECT_EQ(
      displayUnits(screen, ENTER),
      "1.1 Plant~~Id Number=7~~- Ok~~- Technical alarm~~- Statistical alarm~~- Low level alarm~~"
      "- In relearning~~- In recalculation~~- Ok~~- Ok~~");
}

TEST_F(ScreenTest, NextUnit) {
  std::vector<entities::Unit> three(3);
  struct Case {
    int before;
    int after;
  };
  // With three units the results agree with (before + 1) mod 3: 2 gives 3 mod 3 = 0, and the
  // out-of-range 7 gives 8 mod 3 = 2.
  for (const Case& c : {Case{-1, 0}, Case{0, 1}, Case{1, 2}, Case{2, 0}, Case{7, 2}}) {
    EXPECT_EQ(nextUnit(three, c.before), c.after) << c.before;
  }
  EXPECT_EQ(nextUnit(std::vector<entities::Unit>(1), 0), 0);
  // An empty list has no valid index, so the answer is -1 whatever came before. From -1 the next
  // step on a filled list gives 0, the first unit.
  EXPECT_EQ(nextUnit({}, -1), -1);
  EXPECT_EQ(nextUnit({}, 3), -1);

  CaptureSink sink;
  nextUnit(three, 2);
  EXPECT_TRUE(sink.Has(Level::Debug, "Next unit, before:2 after0"));
}

TEST_F(ScreenTest, NoUnitsGiveTheNoUnitsTexts) {
  screen.UnitNumber = -1;
  EXPECT_EQ(displayUnits(screen, NEXT), "There is~~no units");
  EXPECT_EQ(screen.UnitNumber, -1);
  EXPECT_EQ(displayModuleIdent(screen, ENTER), "6. Modules~~identification");
  EXPECT_EQ(nextInsideModuleIdent(screen, ENTER), "There is no~~units in this~~installation");
  EXPECT_EQ(nextInsideModuleIdent(screen, NEXT), "There is no~~units in this~~installation");
  // displayModuleIdent set the index to 0, and NEXT on an empty list does not move it on.
  EXPECT_EQ(screen.UnitNumber, 0);
  EXPECT_EQ(screen.CurrentUnit, entities::Unit());
}

TEST_F(ScreenTest, IdentificationPagesAdvanceOnlyWithNext) {
  SeedInstallation();
  // Index 2 is valid here, so it shows that the identification page resets it: without the reset,
  // ENTER would show 6.3 C instead of 6.1 A.
  screen.UnitNumber = 2;
  Texts texts;
  screen.latestState = FOURG_TEST_STATE;
  texts.push_back(OnButtonAction(screen, NEXT).text);   // 10: UnitNumber = 0
  texts.push_back(OnButtonAction(screen, ENTER).text);  // 16: first unit
  texts.push_back(OnButtonAction(screen, NEXT).text);   // 16: second
  texts.push_back(OnButtonAction(screen, NEXT).text);   // 16: third
  texts.push_back(OnButtonAction(screen, NEXT).text);   // 16: first again
  EXPECT_EQ(texts,
            (Texts{"6. Modules~~identification",
                   "6.1 Identify~~A~~Id Number=1?",
                   "6.2 Identify~~B~~Id Number=2?",
                   "6.3 Identify~~C~~Id Number=3?",
                   "6.1 Identify~~A~~Id Number=1?"}));
  // Back from the LED page (RETURN) shows the same unit again.
  screen.UnitNumber = 1;
  // RETURN leads from the LED page to the inside page and is passed on as its action. As it is not
  // NEXT, index 1 stays and unit "2" is shown.
  screen.latestState = LED_IDENT_STATE;
  EXPECT_EQ(OnButtonAction(screen, RETURN).text, "6.2 Identify~~B~~Id Number=2?");
  EXPECT_EQ(screen.CurrentUnit.Equipment.Id, "2");
}

TEST_F(ScreenTest, IdentificationWithOneUnitShowsItAgain) {
  ASSERT_THAT(ctx->SaveUnit(MakeUnit("9", "Solo", {"ok"})), IsOk());
  displayModuleIdent(screen, ENTER);
  EXPECT_EQ(nextInsideModuleIdent(screen, ENTER), "6.1 Identify~~Solo~~Id Number=9?");
  // With one unit the step from index 0 wraps straight back to 0, so NEXT repeats the same text.
  EXPECT_EQ(nextInsideModuleIdent(screen, NEXT), "6.1 Identify~~Solo~~Id Number=9?");
}

// The third unit was shown, then it was deleted: an index past the list of
// the two left shows the first unit whatever the action, NEXT included (not
// the unit after the first).
TEST_F(ScreenTest, IdentificationIndexPastTheListShowsTheFirstUnit) {
  SeedInstallation();
  ASSERT_THAT(ctx->DeleteUnit("3"), IsOk());
  struct Case {
    int index;
    ButtonAction action;
    std::string want;
  };
  // Two units remain, so the valid indexes are 0 and 1. Index 2 with NEXT is the telling case:
  // resetting to 0 and then stepping would show B, and so would a plain (2 + 1) mod 2 = 1. Index 1
  // with NEXT is an ordinary wrap to A.
  for (const Case& c : {Case{2, ENTER, "6.1 Identify~~A~~Id Number=1?"},
                        Case{5, RETURN, "6.1 Identify~~A~~Id Number=1?"},
                        Case{2, NEXT, "6.1 Identify~~A~~Id Number=1?"},
                        Case{7, NEXT, "6.1 Identify~~A~~Id Number=1?"},
                        Case{-4, NEXT, "6.1 Identify~~A~~Id Number=1?"},
                        // Inside the list NEXT moves on as always.
                        Case{0, NEXT, "6.2 Identify~~B~~Id Number=2?"},
                        Case{1, NEXT, "6.1 Identify~~A~~Id Number=1?"}}) {
    SCOPED_TRACE(std::to_string(c.index) + " " + std::to_string(c.action));
    screen.UnitNumber = c.index;
    EXPECT_EQ(nextInsideModuleIdent(screen, c.action), c.want);
    // The third character of the wanted text is the position digit, so "6.2 ..." gives '2' - '1' =
    // 1, the index the page must store. This works for positions 1 to 9. The fixture's ids equal
    // index + 1, which the id check relies on.
    const int shown = c.want[2] - '1';
    EXPECT_EQ(screen.UnitNumber, shown);
    EXPECT_EQ(screen.CurrentUnit.Equipment.Id, std::to_string(shown + 1));
  }
}

TEST_F(ScreenTest, LedPageBlinksTheCardsOfTheCurrentUnit) {
  SeedInstallation();
  screen.CurrentUnit = MakeUnit("1", "A", {"ok"});
  EXPECT_EQ(enterInsideModuleIden(screen, ENTER), "blinking~~leds in progress...");

  auto calls = publisher->Calls();
  // Unit "1" also owns the meter e1, which gets no command, and g2 belongs to unit "2". That
  // leaves m1 and g1, with the measure card expected first.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].operation, "PublishFirmware");
  EXPECT_EQ(calls[0].topic, "orvan/measure/m1/leds");
  // The LED number in the payload comes from the unit's id, here "1".
  EXPECT_EQ(calls[0].PayloadText(), R"({"blink_led_1":true})");
  EXPECT_EQ(calls[1].operation, "PublishFirmware");
  EXPECT_EQ(calls[1].topic, "orvan/gpio/g1/leds");
  EXPECT_EQ(calls[1].PayloadText(), R"({"blink_led_1":true})");
  // The progress text is written once per selected card, hence twice here. The page's own answer
  // is missing from the list because the page is called directly, and it is the driver that
  // displays answers.
  EXPECT_EQ(Shown(),
            (Texts{"LEDs blink~~for one minute~~in progress...",
                   "LEDs blink~~for one minute~~in progress..."}));
}

// The near misses differ from "u1" by case ("U1") and by a trailing space ("u1 "), so a comparison
// that folds case or trims would select more than one card and show more than one progress text.
TEST_F(ScreenTest, LedPageMatchesTheUnitIdExactly) {
  ASSERT_THAT(ctx->SaveDevice(MakeCard<entities::ModuleGPIO>("gpio", "g7", "u1")), IsOk());
  ASSERT_THAT(ctx->SaveDevice(MakeCard<entities::ModuleMeasure>("measure", "m7", "U1")), IsOk());
  ASSERT_THAT(ctx->SaveDevice(MakeCard<entities::ModuleGPIO>("gpio", "g8", "u1 ")), IsOk());
  screen.CurrentUnit = MakeUnit("u1", "Lower", {});
  EXPECT_EQ(enterInsideModuleIden(screen, ENTER), "blinking~~leds in progress...");
  // Only g7 is selected ("u1" is no LED number, so the card is sent nothing).
  EXPECT_EQ(Shown(), (Texts{"LEDs blink~~for one minute~~in progress..."}));
  EXPECT_TRUE(publisher->Calls().empty());

  // No card of the unit: no command, no intermediate text, the same answer.
  publisher->Clear();
  // Without this the progress text of g7 would still be counted by Shown() below.
  runner.Clear();
  screen.CurrentUnit = MakeUnit("3", "C", {});
  EXPECT_EQ(enterInsideModuleIden(screen, ENTER), "blinking~~leds in progress...");
  EXPECT_TRUE(publisher->Calls().empty());
  EXPECT_TRUE(Shown().empty());
}

}  // namespace
}  // namespace second_screen_test
