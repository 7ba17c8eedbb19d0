// The menu table and the driver rules: every state with every button, on the
// fixture installation, checked against the menu as written by hand.
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "screen_fixture.h"
#include "uses_cases/interfaces/fake_modem.h"

namespace second_screen_test {
namespace {

using second_screen::ButtonAction;
using second_screen::ENTER;
using second_screen::INITIAL_STATE;
using second_screen::INSIDE_MOD_IDEN;
using second_screen::LED_IDENT_STATE;
using second_screen::NEXT;
using second_screen::NO_OP_STATE;
using second_screen::OnButtonAction;
using second_screen::PageFunc;
using second_screen::RETURN;
using second_screen::states;
using second_screen::StateTranslation;
using second_screen::StateValue;
using second_screen::StepResult;

// Checks the menu table against lists written out by hand, first its shape and then its behaviour.
// The MenuTable tests read states and the page header without pressing a button. The MenuTest
// tests press buttons on one seeded installation and compare the new state, the returned text and
// what reached the display; their centre is kRows, with a row for each state and button. The
// driver keeps its position in screen, so a test sets latestState before it presses, and clears
// runner where it compares displays step by step.
TEST(MenuTable, HasTheTwentyOneStatesAndOnlyTargetsInsideIt) {
  // Comparing the whole set fixes the numbers as well as the count: 8 and 9 are gaps, and 22 is
  // the highest.
  std::set<int> keys;
  for (const auto& [value, state] : states) keys.insert(value);
  EXPECT_EQ(keys, (std::set<int>{0,  1,  2,  3,  4,  5,  6,  7,  10, 11, 12,
                                 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}));
  for (const auto& [value, state] : states) {
    EXPECT_NE(state.Display, nullptr) << value;
    for (StateValue target : {state.Next, state.Prev, state.Enter}) {
      // NO_OP_STATE is 24 and no key of the table, so it is allowed separately. Any other target
      // has to be a key, or the move would end in a state without a page.
      EXPECT_TRUE(target == NO_OP_STATE || states.count(target) == 1) << value << " -> " << target;
    }
  }
  EXPECT_EQ(StateTranslation.size(), 6u);
  for (const char* name : {"ok",
                           "technical_alarm",
                           "statistical_alarm",
                           "low_level_alarm",
                           "relearning",
                           "recalculation"}) {
    // Stops here if the name is missing, since at in the next line would throw.
    ASSERT_EQ(StateTranslation.count(name), 1u) << name;
    EXPECT_EQ(StateTranslation.at(name), "") << name;
  }
}

// A page no state leads to is dead code that a reader takes for part of the
// menu: every page the page header declares is the page of a state.
TEST(MenuTable, EveryPageOfThePageCodeIsTheDisplayOfAState) {
  // Reads the header as text while the test runs, from the source directory that the build passes
  // in as CTL_SOURCE_DIR.
  std::ifstream header(std::string(CTL_SOURCE_DIR) + "/src/adapters/second_screen/pages.h");
  ASSERT_TRUE(header.good());
  std::stringstream text;
  text << header.rdbuf();
  const std::string source = text.str();
  // Group 1 is the function's name. The parameter names are optional and \s also matches a line
  // break, so a wrapped declaration still counts. The closing semicolon is required, which leaves
  // out function bodies.
  const std::regex page(R"(std::string\s+(\w+)\(SecondScreenCtx&\s*\w*,\s*ButtonAction\s*\w*\);)");
  std::set<std::string> declared;
  // The iterator points into source and does not copy it, so the text has to be a named string
  // that outlives the loop.
  for (auto it = std::sregex_iterator(source.begin(), source.end(), page);
       it != std::sregex_iterator();
       ++it) {
    declared.insert((*it)[1]);
  }
  std::set<PageFunc> displayed;
  for (const auto& [value, state] : states) displayed.insert(state.Display);
  // 21 different pages for 21 states: no two states share a display function.
  EXPECT_EQ(displayed.size(), 21u);
  // A function pointer carries no name, so only the counts can be compared. One page declared but
  // not used would make 22 against 21; the message then lists the declared names to search
  // through.
  EXPECT_EQ(declared.size(), displayed.size()) << testing::PrintToString(declared);
}

// Gives every page one fixed text for the constants below: the installation is connected, no USB
// key is mounted, and the modem's level 50 grades as "Medium".
class MenuTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    SeedConnectedInstallation();
    // The reason given here is the text that the export and import pages end with, as in kExport
    // and kImport.
    system->SetMounted(false, "No USB key");
    screen.Modem = std::make_shared<interface_4g::FakeModem>(
        interface_4g::Interface4GStatus("208010000000001", 50, true, "8933000000000000001", "Net"));
    // A period of activity is under way, so the initial page starts no task.
    second_screen::TimeStart.Store(kStart);
  }
};

// The texts of the fixture's pages, in en_GB.
const std::string kTitle1 = "1. State of~~the plants";
const std::string kTitle2 = "2. Connection~~status";
const std::string kTitle3 = "3. Sceen as an~~access point";
const std::string kTitle4 = "4. Support";
const std::string kTitle5 = "5. 4G test";
const std::string kTitle6 = "6. Modules~~identification";
const std::string kTitle7 = "7. Import/Export~~USB";
// The second unit, although the rows start with UnitNumber 0: the units page moves on by one
// before it shows, from index 0 to index 1, hence "1.2".
const std::string kUnitB = "1.2 B~~Id Number=2~~- In recalculation~~- Ok~~";
const std::string kIdentA = "6.1 Identify~~A~~Id Number=1?";
const std::string kIdentB = "6.2 Identify~~B~~Id Number=2?";
const std::string kBlink = "LEDs blink~~for one minute~~in progress...";
// In these lists the last entry is the page's answer, put on the display by the driver. Entries
// before it are shown by the page while it runs, which is why this title appears twice.
const Texts kInitial = {kTitle1, kTitle1};
const Texts kDetails = {"2.1~Connected~~ethernet"};
const Texts kQuestion = {"3.1 Connect~~screen via~~wifi?"};
const Texts kAccessPoint = {"Access point~~in progress",
                            "access mode~~in progress.",
                            "access mode~~in progress..",
                            "Access point~~in progress...",
                            "Access point on~~PW:demo-key~~Browser Address:~~192.168.100.1"};
const Texts kAssistance = {"4.1 Assistance~~Tel.+33 1 99 00 00 00~~support@example~.com"};
const Texts kExportQ = {"7.1 Export the~~config?"};
const Texts kImportQ = {"7.2 Import the~~config?"};
const Texts kRebootQ = {"4.2 Reboot the~~controller?"};
const Texts kRebooting = {"Rebooting...", "Rebooting..."};
const Texts k4GTest = {"5.1 4G test~~in progress",
                       "5.1 4G test~~in progress.",
                       "5.1 4G test~~in progress..",
                       "5.1 Status: ~~level: Medium"};
const Texts kLeds = {kBlink, kBlink, "blinking~~leds in progress..."};
const Texts kExport = {"export in~~progress...", "No USB key"};
const Texts kImport = {"Import in~~progress...", "No USB key"};
// Used in the rows with target 24, where nothing may reach the display.
const Texts kNothing = {};

struct Row {
  int from;
  ButtonAction action;
  int to;  // 24: the action does nothing
  Texts shown;
};

// Each row starts in `from` with UnitNumber 0 and CurrentUnit A.
const std::vector<Row> kRows = {
    {0, ENTER, 1, {kUnitB}},      {0, NEXT, 2, {kTitle2}},   {0, RETURN, 19, {kTitle7}},
    {1, ENTER, 24, kNothing},     {1, NEXT, 1, {kUnitB}},    {1, RETURN, 0, kInitial},
    {2, ENTER, 3, kDetails},      {2, NEXT, 5, {kTitle3}},   {2, RETURN, 0, kInitial},
    {3, ENTER, 24, kNothing},     {3, NEXT, 24, kNothing},   {3, RETURN, 2, {kTitle2}},
    {4, ENTER, 18, k4GTest},      {4, NEXT, 10, {kTitle6}},  {4, RETURN, 11, {kTitle4}},
    {5, ENTER, 6, kQuestion},     {5, NEXT, 11, {kTitle4}},  {5, RETURN, 2, {kTitle2}},
    {6, ENTER, 7, kAccessPoint},  {6, NEXT, 24, kNothing},   {6, RETURN, 5, {kTitle3}},
    {7, ENTER, 24, kNothing},     {7, NEXT, 24, kNothing},   {7, RETURN, 5, {kTitle3}},
    {10, ENTER, 16, {kIdentA}},   {10, NEXT, 19, {kTitle7}}, {10, RETURN, 4, {kTitle5}},
    {11, ENTER, 12, kAssistance}, {11, NEXT, 4, {kTitle5}},  {11, RETURN, 5, {kTitle3}},
    {12, ENTER, 24, kNothing},    {12, NEXT, 15, kRebootQ},  {12, RETURN, 11, {kTitle4}},
    {13, ENTER, 21, kExport},     {13, NEXT, 14, kImportQ},  {13, RETURN, 19, {kTitle7}},
    {14, ENTER, 22, kImport},     {14, NEXT, 24, kNothing},  {14, RETURN, 13, kExportQ},
    {15, ENTER, 17, kRebooting},  {15, NEXT, 24, kNothing},  {15, RETURN, 12, kAssistance},
    {16, ENTER, 20, kLeds},       {16, NEXT, 16, {kIdentB}}, {16, RETURN, 10, {kTitle6}},
    {17, ENTER, 24, kNothing},    {17, NEXT, 24, kNothing},  {17, RETURN, 15, kRebootQ},
    {18, ENTER, 24, kNothing},    {18, NEXT, 24, kNothing},  {18, RETURN, 4, {kTitle5}},
    {19, ENTER, 13, kExportQ},    {19, NEXT, 0, kInitial},   {19, RETURN, 10, {kTitle6}},
    {20, ENTER, 24, kNothing},    {20, NEXT, 24, kNothing},  {20, RETURN, 16, {kIdentA}},
    {21, ENTER, 24, kNothing},    {21, NEXT, 24, kNothing},  {21, RETURN, 13, kExportQ},
    {22, ENTER, 24, kNothing},    {22, NEXT, 24, kNothing},  {22, RETURN, 14, kImportQ},
};

TEST_F(MenuTest, EveryStateWithEveryButton) {
  // 21 states times 3 buttons. Together with the count of different pairs after the loop, this
  // proves that no row is there twice.
  ASSERT_EQ(kRows.size(), 63u);
  std::set<std::pair<int, int>> seen;
  for (const Row& row : kRows) {
    SCOPED_TRACE("state " + std::to_string(row.from) + " action " + std::to_string(row.action));
    seen.insert({row.from, row.action});
    runner.Clear();
    screen.latestState = static_cast<StateValue>(row.from);
    // The pages change the unit position and perhaps the current unit, so both are set again for
    // each row and the rows do not depend on their order.
    screen.UnitNumber = 0;
    screen.CurrentUnit = MakeUnit("1", "A", {"ok"});
    // A text that no row expects from a page: it has to survive a press that does nothing and to
    // be replaced by any other.
    screen.lastMessage = "before";

    StepResult step = OnButtonAction(screen, row.action);

    // Row {3, ENTER, 24} is an example: the screen stays in state 3 with its old text, and no
    // program is run, not even the display program.
    if (row.to == NO_OP_STATE) {
      EXPECT_FALSE(step.shown);
      EXPECT_EQ(screen.latestState, row.from);
      EXPECT_EQ(screen.lastMessage, "before");
      EXPECT_TRUE(runner.Runs().empty());
    } else {
      EXPECT_TRUE(step.shown);
      EXPECT_EQ(screen.latestState, row.to);
      EXPECT_EQ(step.state, row.to);
      // back on an empty list is undefined, so a row with a real target but no texts has to stop
      // here.
      ASSERT_FALSE(row.shown.empty());
      EXPECT_EQ(step.text, row.shown.back());
      EXPECT_EQ(screen.lastMessage, row.shown.back());
    }
    EXPECT_EQ(Shown(), row.shown);
  }
  // Every state of the table with each of the three buttons, once.
  EXPECT_EQ(seen.size(), 63u);
  for (const auto& [value, state] : states) {
    // Having all 63 pairs of table states and buttons among exactly 63 seen pairs leaves no room
    // for a row about a state outside the table.
    for (int a : {0, 1, 2}) EXPECT_EQ(seen.count({value, a}), 1u) << value << "/" << a;
  }
}

// Seven presses in either direction lead back to state 0. The state numbers do not follow the
// titles: title 4 is state 11 and title 5 is state 4, so the visited states are compared as well
// as the texts.
TEST_F(MenuTest, TheRingOfSevenTitlesBothWays) {
  const Texts forward = {kTitle2, kTitle3, kTitle4, kTitle5, kTitle6, kTitle7, kTitle1};
  const std::vector<int> forwardStates = {2, 5, 11, 4, 10, 19, 0};
  for (ButtonAction action : {NEXT, RETURN}) {
    screen.latestState = INITIAL_STATE;
    Texts texts;
    std::vector<int> visited;
    for (int i = 0; i < 7; ++i) {
      StepResult step = OnButtonAction(screen, action);
      texts.push_back(step.text);
      visited.push_back(step.state);
    }
    if (action == NEXT) {
      EXPECT_EQ(visited, forwardStates);
      EXPECT_EQ(texts, forward);
    } else {
      EXPECT_EQ(visited, (std::vector<int>{19, 10, 4, 11, 5, 2, 0}));
      EXPECT_EQ(texts, (Texts{kTitle7, kTitle6, kTitle5, kTitle4, kTitle3, kTitle2, kTitle1}));
    }
    EXPECT_EQ(screen.latestState, INITIAL_STATE);
  }
}

TEST_F(MenuTest, InitialStateShowsStateZero) {
  screen.latestState = LED_IDENT_STATE;
  screen.UnitNumber = 2;
  EXPECT_EQ(screen.InitialState(), kTitle1);
  EXPECT_EQ(screen.latestState, INITIAL_STATE);
  EXPECT_EQ(screen.lastMessage, kTitle1);
  // Back before the first unit, so that the next units page begins with "1.1" and not after the
  // unit at index 2 where the screen stood.
  EXPECT_EQ(screen.UnitNumber, -1);
  EXPECT_EQ(Shown(), kInitial);
}

TEST_F(MenuTest, ActionsOutsideTheThreeDoNothing) {
  screen.latestState = INSIDE_MOD_IDEN;
  screen.lastMessage = "before";
  // -1 and 3 lie just outside the buttons 0 to 2. 24 is the value of NO_OP_STATE, which means
  // something as a target but not as a button.
  for (int bad : {-1, 3, 24, 1000}) {
    StepResult step = OnButtonAction(screen, static_cast<ButtonAction>(bad));
    EXPECT_FALSE(step.shown) << bad;
    EXPECT_EQ(screen.latestState, INSIDE_MOD_IDEN) << bad;
  }
  EXPECT_EQ(screen.lastMessage, "before");
  EXPECT_TRUE(runner.Runs().empty());
}

TEST_F(MenuTest, AStateOutsideTheTableLeadsToTheInitialPage) {
  // Takes the gaps 8 and 9, the values just above the last state 22, a negative one and a large
  // one. 24 gets no special treatment as a current state: it leads to the initial page like the
  // others, whichever button is pressed.
  for (int outside : {8, 9, 23, 24, -3, 99}) {
    for (ButtonAction action : {ENTER, NEXT, RETURN}) {
      // Without this, the two initial texts of each earlier press would still be counted in Shown.
      runner.Clear();
      screen.latestState = static_cast<StateValue>(outside);
      StepResult step = OnButtonAction(screen, action);
      EXPECT_TRUE(step.shown) << outside;
      EXPECT_EQ(screen.latestState, INITIAL_STATE) << outside;
      EXPECT_EQ(Shown(), kInitial) << outside;
    }
  }
}

TEST_F(MenuTest, NoDisplayFunctionStillMovesAndKeepsTheText) {
  // A display function is optional. The driver still runs the page, returns its text and keeps it
  // in lastMessage; just the showing is left out.
  screen.displayFunc = nullptr;
  screen.latestState = INITIAL_STATE;
  StepResult step = OnButtonAction(screen, NEXT);
  EXPECT_EQ(step.text, kTitle2);
  EXPECT_EQ(screen.lastMessage, kTitle2);
  EXPECT_TRUE(Shown().empty());
}

}  // namespace
}  // namespace second_screen_test
