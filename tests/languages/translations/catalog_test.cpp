// The message catalogue and its lookups.
#include "languages/translations/catalog.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "languages/language/language.h"

namespace languages_test {
namespace {

using languages::language::Printer;
using languages::translations::DefaultCatalog;
using languages::translations::MessageKey;
using languages::translations::MessageKeys;
using languages::translations::messageKeyToIndex;

// Tags() is compared with this list in this order, and the last test walks it to reach each
// locale.
const std::vector<std::string> kTags = {
    "de_DE", "en_GB", "en_US", "es_ES", "fr_FR", "hu_HU", "it_IT", "nl_NL", "pl_PL"};

TEST(Catalog, KeysAreTheFixedTextsByteForByte) {
  ASSERT_EQ(MessageKeys().size(), 79u);
  // The index has as many entries as the key list. Two equal keys would share one entry and bring
  // the size below 79, so this check also shows that the keys are distinct.
  ASSERT_EQ(messageKeyToIndex().size(), 79u);
  for (int i = 0; i < 79; ++i) EXPECT_EQ(messageKeyToIndex().at(MessageKey(i)), i);
  // The spellings, outer blanks and tildes belong to the keys. Changing one byte in a key makes it
  // a different key, and callers that pass the old text would then get it back untranslated.
  const std::map<int, std::string> spot = {
      {0, "5. 4G test"},
      {4, "3. Sceen as an~~access point"},
      {10, "you must choose a connection type dhcp [on or off]"},
      {11, " Ethernet Cable is NOT plugged in, check cabling and hub/switch..."},
      {23, "output writter"},
      {24, "export writter"},
      {27, "start the~~config's export"},
      {28, "USB already~~mounted onto~"},
      {38, "In relearning"},
      {43, "~~Level: "},
      {48, "5.1 Status: "},
      {49, "~~level: "},
      {59, " Identify~~"},
      {69, "Access point on~~PW:"},
      {70, "~~Browser Address:~~192.168.100.1"},
      {75, "2.1 ~~not connected"},
      {77, "3.1 Connect~~screen via~~wifi?"},
      {78, "Access point~~not started"},
  };
  for (const auto& [i, key] : spot) EXPECT_EQ(MessageKey(i), key) << i;
  // Valid indexes run from 0 to 78. The first one past the end and a negative one both give an
  // empty text instead of failing.
  EXPECT_EQ(MessageKey(79), "");
  EXPECT_EQ(MessageKey(-1), "");
}

TEST(Catalog, SupportTextCarriesTheNamedContacts) {
  using languages::translations::SUPPORT_EMAIL;
  using languages::translations::SUPPORT_TELEPHONE;
  // The telephone number comes from the constant, so a new number needs no change here. The mail
  // address is written out because the displayed form has a tilde before ".com" and so differs
  // from SUPPORT_EMAIL.
  const std::string want =
      "4.1 Assistance~~Tel." + std::string(SUPPORT_TELEPHONE) + "~~support@example~.com";
  EXPECT_EQ(SUPPORT_EMAIL, "support@example.com");
  EXPECT_EQ(MessageKey(52), want);
  // In French this text prints exactly as the key does, while Spanish changes only its first
  // words.
  EXPECT_EQ(Printer("fr_FR").Sprintf(want), want);
  EXPECT_EQ(Printer("es_ES").Sprintf(want),
            "4.1 Asistencia~~Tel." + std::string(SUPPORT_TELEPHONE) + "~~support@example~.com");
}

TEST(Catalog, RegistersNineLocalesWithTheirNumberOfTexts) {
  // Tags are listed with an underscore, but the fallback is reported with a hyphen.
  EXPECT_EQ(DefaultCatalog().Tags(), kTags);
  EXPECT_EQ(DefaultCatalog().Fallback(), "en-GB");
  // A full locale has 79 texts, one for each key; es_ES is one short because it has none for "In
  // relearning". A count of 0 still means a registered locale: Find returns a dictionary for it,
  // and the Printer gives English.
  const std::map<std::string, int> entries = {{"de_DE", 5},
                                              {"en_GB", 79},
                                              {"en_US", 0},
                                              {"es_ES", 78},
                                              {"fr_FR", 79},
                                              {"hu_HU", 0},
                                              {"it_IT", 0},
                                              {"nl_NL", 0},
                                              {"pl_PL", 0}};
  for (const auto& [tag, n] : entries) {
    const auto* dict = DefaultCatalog().Find(tag);
    // This must be an ASSERT, since the next line dereferences the pointer.
    ASSERT_NE(dict, nullptr) << tag;
    EXPECT_EQ(dict->Entries(), n) << tag;
  }
  // Tags are read with a hyphen as well, in any letter case.
  EXPECT_EQ(DefaultCatalog().Find("fr-FR"), DefaultCatalog().Find("fr_FR"));
  EXPECT_EQ(DefaultCatalog().Find("FR-fr"), DefaultCatalog().Find("fr_FR"));
  // An unregistered tag gives null, not the fallback dictionary, so callers have to check the
  // result before using it.
  EXPECT_EQ(DefaultCatalog().Find("ja_JP"), nullptr);
}

// Lookup reads a single dictionary and does not fall back. A miss gives an empty text and false,
// where the Printer would give back the key.
TEST(Lookup, FoundNotFoundAndOuterBlanks) {
  const auto& fr = *DefaultCatalog().Find("fr_FR");
  const auto& es = *DefaultCatalog().Find("es_ES");
  const auto& en = *DefaultCatalog().Find("en_GB");

  struct Case {
    const languages::translations::dictionary* dict;
    std::string key;
    std::string text;
    bool found;
  };
  for (const Case& c : {
           // A key known in one locale can be missing in another: "In relearning" is found in
           // French but not in Spanish. Blanks at either end count, so both "5.1 Status:" and
           // "Identify~~" miss.
           Case{&en, "not a key", "", false},
           Case{&fr, "", "", false},
           Case{&es, "In relearning", "", false},  // the locale has no text: not found, not empty
           Case{&fr, "In relearning", "En~~reapprentissage", true},
           Case{&fr, "5.1 Status: ", "5.1 Etat: ", true},
           Case{&fr, "5.1 Status:", "", false},  // the blank is part of the key
           Case{&fr, "Identify~~", "", false},
           Case{&fr, " Identify~~", " Identifier~~", true},
           Case{&en, "Ok", "Ok", true},
           Case{&fr, "ok", "", false},  // byte for byte, letter case included
       }) {
    auto [text, found] = c.dict->Lookup(c.key);
    // Both halves are checked, because an empty text alone would not show whether the key was
    // missing or had an empty translation.
    EXPECT_EQ(found, c.found) << "[" << c.key << "]";
    EXPECT_EQ(text, c.text) << "[" << c.key << "]";
  }
}

// The translations fixed for the fr, es and de locales, quirks included.
TEST(Lookup, FixedTranslations) {
  struct Row {
    // An index for MessageKey, so the order of the catalogue's keys is fixed by these rows too.
    int key;
    const char* fr;
    const char* es;
    const char* de;  // nullptr: no German text
  };
  // clang-format off
  const Row rows[] = {
      {0, "5. Test 4G", "5. Prueba 4G", "5. 4G-Test"},
      {1, "2. Etat de la~~connexion", "2. Estado de~~la conexión", "2. Status~~der Verbindung"},
      {2, "4. Support", "Ayuda", "4. Unterstützung"},
      {3, "1. Etat des~~centrales", "1. Estado de~~las unidades", "1. Zustand~~der Pflanzen"},
      {4, "3. Activation du~~point d acces", "3. La pantalla~~como punto~~de acceso",
       "3. Bildschirm~~als Zugangspunkt"},
      {5, "Pas connecte", "No conectado", nullptr},
      {6, "Connecte", "Conectado", nullptr},
      {32, "Redemarrage...", "Reiniciando...", nullptr},
      {33, "Il n y pas~~de centrales", "No hay~~unidades", nullptr},
      {34, "Normal", "ok", nullptr},
      {35, "Alarme~technique", "Alarma técnica", nullptr},
      {36, "Alarme~statistique", "Alarma estadística", nullptr},
      {37, "Alarme de~niveau bas", "Alarma de~~nivel bajo", nullptr},
      {44, "Pas de signal", "No hay señal", nullptr},
      {45, "Bas", "Bajo", nullptr},
      {46, "Moyen", "Media", nullptr},
      {47, "Fort", "Fuerte", nullptr},
      {48, "5.1 Etat: ", "5.1 Estado: ", nullptr},
      {50, "4.2 Redemarrer~~le controleur", "4.2 ¿Reiniciar~~el controlador?", nullptr},
      {61, "Export termine!", "Exportación~~realizada.", nullptr},
      {66, "Import termine", "Importación~~realizada.", nullptr},
      {77, "3.1 Connecte un~~ecran sur le~~wifi Glacette?",
       "3.1 ¿Conectar~~la pantalla~~por wifi?", nullptr},
      {78, "Point d acces~~non demarre", "Punto de acceso~~no iniciado", nullptr},
  };
  // clang-format on
  const auto& fr = *DefaultCatalog().Find("fr_FR");
  const auto& es = *DefaultCatalog().Find("es_ES");
  const auto& de = *DefaultCatalog().Find("de_DE");
  for (const Row& r : rows) {
    std::string_view key = MessageKey(r.key);
    // Comparing string_views compares their characters, so it does not matter that the expected
    // text is stored elsewhere.
    EXPECT_EQ(fr.Lookup(key), std::make_pair(std::string_view(r.fr), true)) << r.key;
    EXPECT_EQ(es.Lookup(key), std::make_pair(std::string_view(r.es), true)) << r.key;
    // A null German entry is a check of its own: the lookup must miss. Rows 0 to 4 hold the German
    // texts, which matches the count of 5 registered for de_DE.
    if (r.de != nullptr) {
      EXPECT_EQ(de.Lookup(key), std::make_pair(std::string_view(r.de), true)) << r.key;
    } else {
      EXPECT_FALSE(de.Lookup(key).second) << r.key;
    }
  }
}

// The test for empty comes first because front() and back() are undefined on an empty view.
bool StartsWith(std::string_view s, char c) { return !s.empty() && s.front() == c; }
bool EndsWith(std::string_view s, char c) { return !s.empty() && s.back() == c; }

TEST(Lookup, EveryTextKeepsItsKeysOuterBlanksAndHoldsNoPerCentSign) {
  for (const std::string& tag : kTags) {
    const auto& dict = *DefaultCatalog().Find(tag);
    for (std::string_view key : MessageKeys()) {
      EXPECT_EQ(key.find('%'), std::string_view::npos) << key;
      auto [text, found] = dict.Lookup(key);
      // A locale may lack a text, and a miss returns an empty one that would fail the next check.
      // How many texts each locale has is checked by the registration test.
      if (!found) continue;
      EXPECT_FALSE(text.empty()) << tag << " [" << key << "]";
      EXPECT_EQ(text.find('%'), std::string_view::npos) << tag << " [" << text << "]";
      // The two answers must be equal, so a translation that gains an outer blank fails just like
      // one that loses it. The same holds for the tildes below.
      EXPECT_EQ(StartsWith(text, ' '), StartsWith(key, ' ')) << tag << " [" << text << "]";
      EXPECT_EQ(EndsWith(text, ' '), EndsWith(key, ' ')) << tag << " [" << text << "]";
      EXPECT_EQ(StartsWith(text, '~'), StartsWith(key, '~')) << tag << " [" << text << "]";
      EXPECT_EQ(EndsWith(text, '~'), EndsWith(key, '~')) << tag << " [" << text << "]";
      if (tag == "fr_FR") {
        for (char c : text) {
          // French texts are plain ASCII, hence "Redemarrage" without accents, while Spanish keeps
          // "conexión". The cast is needed where char is signed: a byte such as 0xC3 would be
          // negative there and pass the comparison.
          EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "[" << text << "]";
        }
      }
      // In en_GB each key is its own translation, so a key and its English text have to be changed
      // together.
      if (tag == "en_GB") {
        EXPECT_EQ(text, key);
      }
    }
  }
}

}  // namespace
}  // namespace languages_test
