// The localised printer and the process-wide localizer.
#include "languages/language/language.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "languages/translations/catalog.h"

namespace languages_test {
namespace {

using languages::language::Printer;

// Each tag gets its own Printer, and the five answers are compared as one vector, so a failure
// shows them all together with the tag.
TEST(Printer, OneTableOverTheNineTags) {
  const std::string k0 = "5. 4G test", k3 = "1. State of~~the plants", k32 = "Rebooting...",
                    k34 = "Ok", k38 = "In relearning";
  struct Row {
    std::string tag;
    std::vector<std::string> want;  // for k0, k3, k32, k34, k38
  };
  // This list serves twice, as the texts to print and as the expected answer wherever a locale has
  // no text for them. A missing translation therefore prints the key itself: de_DE translates k0
  // and k3 and leaves the other three in English.
  const std::vector<std::string> english = {k0, k3, k32, k34, k38};
  const Row rows[] = {
      {"de_DE", {"5. 4G-Test", "1. Zustand~~der Pflanzen", k32, k34, k38}},
      {"en_GB", english},
      {"en_US", english},
      {"es_ES", {"5. Prueba 4G", "1. Estado de~~las unidades", "Reiniciando...", "ok", k38}},
      {"fr_FR",
       {"5. Test 4G", "1. Etat des~~centrales", "Redemarrage...", "Normal", "En~~reapprentissage"}},
      {"hu_HU", english},
      {"it_IT", english},
      {"nl_NL", english},
      {"pl_PL", english},
  };
  for (const Row& r : rows) {
    Printer p(r.tag);
    std::vector<std::string> got;
    for (const std::string& k : english) got.push_back(p.Sprintf(k));
    EXPECT_EQ(got, r.want) << r.tag;
  }
}

// The search goes from a tag to its parents, not to children or siblings, so "fr" and "fr_BE"
// print English although fr_FR is registered. Separator and letter case do not matter, and an
// empty or unknown tag also ends in English.
TEST(Printer, TagFormsParentsAndUnknownLanguages) {
  struct Case {
    std::string tag;
    std::string want;  // the text of "Connected"
  };
  for (const Case& c : {Case{"fr_FR", "Connecte"},
                        Case{"fr-FR", "Connecte"},
                        Case{"fr-fr", "Connecte"},
                        Case{"fr-FR-x-box", "Connecte"},  // parents: fr-FR-x, fr-FR
                        Case{"fr", "Connected"},          // no "fr" locale
                        Case{"fr_BE", "Connected"},
                        Case{"es_ES", "Conectado"},
                        Case{"ja_JP", "Connected"},
                        Case{"", "Connected"}}) {
    EXPECT_EQ(Printer(c.tag).Sprintf("Connected"), c.want) << "[" << c.tag << "]";
  }
}

TEST(Printer, DataTextsPassThroughUnlessTheyEqualAKey) {
  Printer fr("fr_FR");
  // The per-cent signs must come out as they went in, with no values read for them. "ok" and "Ok "
  // differ from the key "Ok" by letter case and by a blank, which is enough to leave them
  // untranslated.
  for (const std::string& data : {std::string("Unit 12 %s %d 100%"),
                                  std::string("%v%+v%%"),
                                  std::string("Cold room 3"),
                                  std::string(""),
                                  std::string("ok"),
                                  std::string("Ok ")}) {
    EXPECT_EQ(fr.Sprintf(data), data);
  }
  EXPECT_EQ(fr.Sprintf("Ok"), "Normal");                   // a stored text equal to a key
  EXPECT_EQ(fr.Sprintf("Not Connected"), "Non connecte");  // e.g. a stored connection message
}

// The localizer is shared by the whole process, so the first checks hold only if nothing has
// switched it before. The last switch goes back to en_GB, which leaves that starting state for
// whatever runs next.
TEST(Localizer, EnglishUntilSwitchedAndSwitchableWhilePrinting) {
  using languages::language::localizer;
  using languages::language::T;
  EXPECT_EQ(localizer.ID(), "en_GB");
  EXPECT_EQ(localizer.Get().Printer.Tag(), "en_GB");
  EXPECT_EQ(T("Ok"), "Ok");

  std::vector<std::thread> printers;
  // One slot per thread, sized before the threads start, so the counters need no lock.
  std::vector<int> bad(4, 0);
  for (int t = 0; t < 4; ++t) {
    printers.emplace_back([&bad, t] {
      for (int i = 0; i < 2000; ++i) {
        std::string s = T("Connected");
        // A switch may fall between two calls, so any of the three languages is right here;
        // anything else counts as a torn or foreign text.
        if (s != "Connected" && s != "Connecte" && s != "Conectado") ++bad[t];
      }
    });
  }
  // The last round has i = 199, which is odd, so Spanish stays active until the next Set.
  for (int i = 0; i < 200; ++i) localizer.Set(i % 2 == 0 ? "fr_FR" : "es-ES");
  for (auto& th : printers) th.join();
  EXPECT_EQ(bad, std::vector<int>(4, 0));

  localizer.Set("fr_FR");
  EXPECT_EQ(localizer.ID(), "fr_FR");
  EXPECT_EQ(T("5.1 Status: "), "5.1 Etat: ");
  languages::language::Localizer copy = localizer.Get();
  localizer.Set("en_GB");
  EXPECT_EQ(copy.Printer.Sprintf("Ok"), "Normal");  // a copy keeps its language
  EXPECT_EQ(T("Ok"), "Ok");
}

}  // namespace
}  // namespace languages_test
