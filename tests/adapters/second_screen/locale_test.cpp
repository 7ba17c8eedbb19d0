// The pages in other locales, and data texts shown as they stand.
#include <string>
#include <vector>

#include "screen_fixture.h"
#include "support/error_matchers.h"

using test_support::IsOk;

namespace second_screen_test {
namespace {

using second_screen::displayModuleIdent;
using second_screen::displayUnits;
using second_screen::ENTER;
using second_screen::NEXT;
using second_screen::nextInsideModuleIdent;
using second_screen::OnButtonAction;
using second_screen::SecondScreenCtx;

// The seven titles of the ring, from state 0 with NEXT.
Texts WalkTheRing(SecondScreenCtx& screen) {
  // InitialState goes to state 0 and gives the first title; six presses add the other six and stop
  // just before the ring closes.
  Texts texts = {screen.InitialState()};
  for (int i = 0; i < 6; ++i) texts.push_back(OnButtonAction(screen, NEXT).text);
  return texts;
}

TEST_F(ScreenTest, TitlesInEachLocale) {
  // A stored start time means that a period of activity is running, so the initial page starts no
  // task during the walk.
  second_screen::TimeStart.Store(kStart);
  struct Case {
    std::string tag;
    Texts titles;
  };
  // Spanish is written "es-ES" here and "es_ES" in the tests below; both forms have to select it.
  // Title 6 reads the same in German as in English.
  const std::vector<Case> cases = {
      {"de_DE",
       {"1. Zustand~~der Pflanzen",
        "2. Status~~der Verbindung",
        "3. Bildschirm~~als Zugangspunkt",
        "4. Unterstützung",
        "5. 4G-Test",
        "6. Modules~~identification",
        "7. Import/Export~~USB"}},
      {"fr_FR",
       {"1. Etat des~~centrales",
        "2. Etat de la~~connexion",
        "3. Activation du~~point d acces",
        "4. Support",
        "5. Test 4G",
        "6. Identification~~des modules",
        "7. Import/Export~~USB"}},
      {"es-ES",
       {"1. Estado de~~las unidades",
        "2. Estado de~~la conexión",
        "3. La pantalla~~como punto~~de acceso",
        "Ayuda",
        "5. Prueba 4G",
        "6. Identificación~~de módulos",
        "7. Importar/Exportar~~USB"}},
      {"en_GB",
       {"1. State of~~the plants",
        "2. Connection~~status",
        "3. Sceen as an~~access point",
        "4. Support",
        "5. 4G test",
        "6. Modules~~identification",
        "7. Import/Export~~USB"}},
  };
  for (const Case& c : cases) {
    languages::language::localizer.Set(c.tag);
    EXPECT_EQ(WalkTheRing(screen), c.titles) << c.tag;
  }
}

TEST_F(ScreenTest, UnitPagesInFrench) {
  ASSERT_THAT(ctx->SaveUnit(MakeUnit("1", "A", {"ok", "recalculation", "relearning"})), IsOk());
  languages::language::localizer.Set("fr_FR");
  // -1 is the position before the first unit. The page moves on by one and then shows, so the unit
  // at index 0 appears as "1.1".
  screen.UnitNumber = -1;
  EXPECT_EQ(displayUnits(screen, ENTER),
            "1.1 A~~Numero Id=1~~- Normal~~- En recalcul~~- En~~reapprentissage~~");
  displayModuleIdent(screen, ENTER);
  EXPECT_EQ(nextInsideModuleIdent(screen, ENTER), "6.1 Identifier~~A~~Numero Id=1?");
  // Spanish has no text for "In relearning": the English one is shown.
  languages::language::localizer.Set("es_ES");
  // The first units page moved the position, so it is put back to show the same unit again.
  screen.UnitNumber = -1;
  EXPECT_EQ(displayUnits(screen, ENTER),
            "1.1 A~~Número Id=1~~- ok~~- En recálculo~~- In relearning~~");
}

// If an id or a name were used as a format string, "%s", "%n" or "%d" would not come out
// unchanged. The state "%x" is none of the known state names, and the page shows it as "Ok".
TEST_F(ScreenTest, DataTextsAreShownAsTheyStand) {
  ASSERT_THAT(ctx->SaveUnit(MakeUnit("%s%n", "50%d", {"%x"})), IsOk());
  screen.UnitNumber = -1;
  EXPECT_EQ(displayUnits(screen, ENTER), "1.1 50%d~~Id Number=%s%n~~- Ok~~");
  screen.UnitNumber = 0;
  EXPECT_EQ(nextInsideModuleIdent(screen, ENTER), "6.1 Identify~~50%d~~Id Number=%s%n?");
  // A name that is a catalogue key is shown translated, as every data text.
  ASSERT_THAT(ctx->DeleteUnit("%s%n"), IsOk());
  // In French the name "Connected" becomes "Connecte" and the id "Ok" becomes "Normal". The empty
  // state list leaves no "- " entries on the page.
  ASSERT_THAT(ctx->SaveUnit(MakeUnit("Ok", "Connected", {})), IsOk());
  languages::language::localizer.Set("fr_FR");
  screen.UnitNumber = -1;
  EXPECT_EQ(displayUnits(screen, ENTER), "1.1 Connecte~~Numero Id=Normal~~");
}

}  // namespace
}  // namespace second_screen_test
