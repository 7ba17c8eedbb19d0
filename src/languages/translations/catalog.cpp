/*
 * Stores the texts as arrays of C strings that share one index: slot i of a language's array
 * translates kKeys[i], and a null slot means no text. Static assertions check the arrays during
 * compilation. At run time a lookup turns the key into its index through a hash map, then reads
 * that slot of the locale's array. The catalogue pairs each tag with a dictionary that points at
 * an array without copying it. The map, the key list and the catalogue are function-local statics,
 * each built on the first call that needs it and only read afterwards.
 */
#include "languages/translations/catalog.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <iterator>

namespace languages::translations {
namespace {

// A text built at compile time from the support constants.
struct FixedText {
  // Zero-filled, so the byte after the last appended one ends the text. The tables keep a bare
  // pointer to `data` and rely on that NUL.
  char data[128]{};
  std::size_t size = 0;
  // Makes no bounds check: in constant evaluation a write past the array stops the build. A text
  // of exactly 128 characters would still compile but leave no NUL, which is why kSupportRoom is
  // one less.
  constexpr void Append(std::string_view s) {
    for (char c : s) data[size++] = c;
  }
};

// "<head>" + telephone + "~~" + e-mail with a "~" break before its last
// domain part ("support@example~.com").
constexpr FixedText SupportText(std::string_view head) {
  FixedText t;
  t.Append(head);
  t.Append(SUPPORT_TELEPHONE);
  t.Append("~~");
  // Splits the e-mail so that the dot goes to the second part: with 19 characters and the last dot
  // at offset 15, the pieces are 15 and 4 characters long.
  std::size_t dot = SUPPORT_EMAIL.rfind('.');
  t.Append(SUPPORT_EMAIL.substr(0, dot));
  t.Append("~");
  t.Append(SUPPORT_EMAIL.substr(dot));
  return t;
}
constexpr std::size_t kSupportRoom = sizeof(FixedText::data) - 1;  // keeps a final NUL
static_assert(SUPPORT_EMAIL.rfind('.') != std::string_view::npos);
// The 3 counts the "~~" and the "~" that SupportText adds. With the present constants the sum is
// 20 + 17 + 19 + 3 = 59, against a limit of 127. The Spanish heading also has 20 characters; a
// longer heading has to be measured here instead.
static_assert(std::string_view("4.1 Assistance~~Tel.").size() + SUPPORT_TELEPHONE.size() +
                  SUPPORT_EMAIL.size() + 3 <=
              kSupportRoom);

// Named constants with static storage, because the tables hold pointers into them. The English one
// is also message key 52, so changing a contact changes that key: code that looks it up should get
// it from MessageKey(52) rather than repeat the text.
constexpr FixedText kSupportEn = SupportText("4.1 Assistance~~Tel.");
constexpr FixedText kSupportFr = SupportText("4.1 Assistance~~Tel.");
constexpr FixedText kSupportEs = SupportText("4.1 Asistencia~~Tel.");

// The message keys, by index; each is also the British English text.
constexpr const char* kKeys[] = {
    /* 0 */ "5. 4G test",
    /* 1 */ "2. Connection~~status",
    /* 2 */ "4. Support",
    /* 3 */ "1. State of~~the plants",
    /* 4 */ "3. Sceen as an~~access point",
    /* 5 */ "Not connected",
    /* 6 */ "Connected",
    /* 7 */ "Modem not mounted",
    /* 8 */ "No Signal",
    /* 9 */ "4g",
    /* 10 */ "you must choose a connection type dhcp [on or off]",
    /* 11 */ " Ethernet Cable is NOT plugged in, check cabling and hub/switch...",
    /* 12 */ "Vexmora Server NOT found, please check",
    /* 13 */ "you must choose a connection type",
    /* 14 */ "access mode~~in progress.",
    /* 15 */ "access mode~~in progress..",
    /* 16 */ "Disable~~in progress.",
    /* 17 */ "Disable~~in progress..",
    /* 18 */ "5.1 4G test~~in progress.",
    /* 19 */ "5.1 4G test~~in progress..",
    /* 20 */ "Not Connected",
    /* 21 */ "export parse mongo error",
    /* 22 */ "can't create export",
    /* 23 */ "output writter",
    /* 24 */ "export writter",
    /* 25 */ "export done",
    /* 26 */ "error is~encountered",
    /* 27 */ "start the~~config's export",
    /* 28 */ "USB already~~mounted onto~",
    /* 29 */ "can't mount~~USB key",
    /* 30 */ "USB key is~~mounted onto~",
    /* 31 */ "USB key is~~mounted on~",
    /* 32 */ "Rebooting...",
    /* 33 */ "There is~~no units",
    /* 34 */ "Ok",
    /* 35 */ "Technical alarm",
    /* 36 */ "Statistical alarm",
    /* 37 */ "Low level alarm",
    /* 38 */ "In relearning",
    /* 39 */ "In recalculation",
    /* 40 */ "~~Id Number=",
    /* 41 */ "5.1 4G test~~in progress",
    /* 42 */ "5.1 Status:~~not connected",
    /* 43 */ "~~Level: ",
    /* 44 */ "No signal",
    /* 45 */ "Low",
    /* 46 */ "Medium",
    /* 47 */ "strong",
    /* 48 */ "5.1 Status: ",
    /* 49 */ "~~level: ",
    /* 50 */ "4.2 Reboot the~~controller?",
    /* 51 */ "6. Modules~~identification",
    /* 52 */ kSupportEn.data,
    /* 53 */ "There is no~~units in this~~installation",
    /* 54 */ "LEDs blink~~for one minute~~in progress...",
    /* 55 */ "cannot blink~~leds",
    /* 56 */ "blinking~~leds in progress...",
    /* 57 */ "LEDs blink~~for one minute~~in progress.",
    /* 58 */ "LEDs blink~~for one minute~~in progress..",
    /* 59 */ " Identify~~",
    /* 60 */ "export in~~progress...",
    /* 61 */ "Export done!",
    /* 62 */ "7.1 Export the~~config?",
    /* 63 */ "7. Import/Export~~USB",
    /* 64 */ "7.2 Import the~~config?",
    /* 65 */ "Import in~~progress...",
    /* 66 */ "Import done!",
    /* 67 */ "Access point~~in progress",
    /* 68 */ "Access point~~in progress...",
    /* 69 */ "Access point on~~PW:",
    /* 70 */ "~~Browser Address:~~192.168.100.1",
    /* 71 */ "Attention,~~by validating~~the access point~~will be deleted",
    /* 72 */ "Disable~~in progress",
    /* 73 */ "Disable~~in progress...",
    /* 74 */ "Access mode~~disabled",
    /* 75 */ "2.1 ~~not connected",
    /* 76 */ "Controller~~does not~~exist",
    /* 77 */ "3.1 Connect~~screen via~~wifi?",
    /* 78 */ "Access point~~not started",
};
// The array is declared without a size, so a missing or extra row changes its length and stops the
// build here. The order of rows is not checked by this: the numbers beside them are only comments.
static_assert(std::size(kKeys) == kMessageCount);

// The index of each key: the second of the two parallel tables.
constexpr std::array<int, kMessageCount> kIndexes = [] {
  std::array<int, kMessageCount> a{};
  // Every slot equals its own position, so key i leads to slot i of each text array. This is why
  // the translations must stay in the order of kKeys.
  for (int i = 0; i < kMessageCount; ++i) a[i] = i;
  return a;
}();

// German: the five menu titles only.
constexpr std::array<const char*, kMessageCount> kGerman = {
    /* 0 */ "5. 4G-Test",
    /* 1 */ "2. Status~~der Verbindung",
    /* 2 */ "4. Unterstützung",
    /* 3 */ "1. Zustand~~der Pflanzen",
    /* 4 */ "3. Bildschirm~~als Zugangspunkt",
};

// French, without accents (the display's font).
constexpr const char* kFrench[] = {
    /* 0 */ "5. Test 4G",
    /* 1 */ "2. Etat de la~~connexion",
    /* 2 */ "4. Support",
    /* 3 */ "1. Etat des~~centrales",
    /* 4 */ "3. Activation du~~point d acces",
    /* 5 */ "Pas connecte",
    /* 6 */ "Connecte",
    /* 7 */ "Modem non~~installe",
    /* 8 */ "Pas de signal",
    /* 9 */ "4g",
    /* 10 */ "Choisissez un~~type de connexion~~dhcp [on ou off]",
    /* 11 */ " Cable Ethernet~~NON branche,~~verifiez cablage~~et hub/switch...",
    /* 12 */ "Serveur Vexmora~~NON trouve,~~verifiez svp",
    /* 13 */ "Choisissez un~~type de connexion",
    /* 14 */ "mode acces~~en cours.",
    /* 15 */ "mode acces~~en cours..",
    /* 16 */ "Desactivation~~en cours.",
    /* 17 */ "Desactivation~~en cours..",
    /* 18 */ "5.1 Test 4G~~en cours.",
    /* 19 */ "5.1 Test 4G~~en cours..",
    /* 20 */ "Non connecte",
    /* 21 */ "erreur analyse~~export mongo",
    /* 22 */ "impossible de~~creer l export",
    /* 23 */ "erreur ecriture~~sortie",
    /* 24 */ "erreur ecriture~~export",
    /* 25 */ "export termine",
    /* 26 */ "erreur~rencontree",
    /* 27 */ "lancer l export~~de la config",
    /* 28 */ "USB deja~~monte sur~",
    /* 29 */ "impossible de~~monter la~~cle USB",
    /* 30 */ "Cle USB~~montee sur~",
    /* 31 */ "Cle USB~~montee dans~",
    /* 32 */ "Redemarrage...",
    /* 33 */ "Il n y pas~~de centrales",
    /* 34 */ "Normal",
    /* 35 */ "Alarme~technique",
    /* 36 */ "Alarme~statistique",
    /* 37 */ "Alarme de~niveau bas",
    /* 38 */ "En~~reapprentissage",
    /* 39 */ "En recalcul",
    /* 40 */ "~~Numero Id=",
    /* 41 */ "5.1 Test 4G~~en cours",
    /* 42 */ "5.1 Etat:~~non connecte",
    /* 43 */ "~~Niveau: ",
    /* 44 */ "Pas de signal",
    /* 45 */ "Bas",
    /* 46 */ "Moyen",
    /* 47 */ "Fort",
    /* 48 */ "5.1 Etat: ",
    /* 49 */ "~~niveau: ",
    /* 50 */ "4.2 Redemarrer~~le controleur",
    /* 51 */ "6. Identification~~des modules",
    /* 52 */ kSupportFr.data,
    /* 53 */ "Il n y a pas~~de centrales~~sur ce site",
    /* 54 */ "Clignotement LEDs~~pendant 1 minute~~en cours...",
    /* 55 */ "clignotement~~leds impossible",
    /* 56 */ "clignotement~~leds en cours...",
    /* 57 */ "Clignotement LEDs~~pendant 1 minute~~en cours.",
    /* 58 */ "Clignotement LEDs~~pendant 1 minute~~en cours..",
    /* 59 */ " Identifier~~",
    /* 60 */ "export en~~cours...",
    /* 61 */ "Export termine!",
    /* 62 */ "7.1 Exporter la~~config?",
    /* 63 */ "7. Import/Export~~USB",
    /* 64 */ "7.2 Importer la~~config?",
    /* 65 */ "Import en~~cours...",
    /* 66 */ "Import termine",
    /* 67 */ "Point d acces~~en cours",
    /* 68 */ "Point d acces~~en cours...",
    /* 69 */ "Point d acces~~actif~~MDP:",
    /* 70 */ "~~Adresse web:~~192.168.100.1",
    /* 71 */ "Attention,~~en validant~~le point d acces~~sera supprime",
    /* 72 */ "Desactivation~~en cours",
    /* 73 */ "Desactivation~~en cours...",
    /* 74 */ "Mode acces~~desactive",
    /* 75 */ "2.1 ~~non connecte",
    /* 76 */ "Controleur~~inexistant",
    /* 77 */ "3.1 Connecte un~~ecran sur le~~wifi Glacette?",
    /* 78 */ "Point d acces~~non demarre",
};
// Guards against a row lost or added in the middle, which would shift every later French text onto
// the wrong key.
static_assert(std::size(kFrench) == kMessageCount);

// Spanish: every key but 38, which the locale has no text for.
constexpr const char* kSpanish[] = {
    /* 0 */ "5. Prueba 4G",
    /* 1 */ "2. Estado de~~la conexión",
    /* 2 */ "Ayuda",
    /* 3 */ "1. Estado de~~las unidades",
    /* 4 */ "3. La pantalla~~como punto~~de acceso",
    /* 5 */ "No conectado",
    /* 6 */ "Conectado",
    /* 7 */ "Módem no~~instalado",
    /* 8 */ "Sin señal",
    /* 9 */ "4g",
    /* 10 */ "Elija un tipo~~de conexión~~dhcp [on u off]",
    /* 11 */ " Cable Ethernet~~NO conectado,~~revise cableado~~y hub/switch...",
    /* 12 */ "Servidor Vexmora~~NO encontrado,~~compruebe",
    /* 13 */ "Elija un tipo~~de conexión",
    /* 14 */ "modo acceso~~en curso.",
    /* 15 */ "modo acceso~~en curso..",
    /* 16 */ "Desactivación~~en curso.",
    /* 17 */ "Desactivación~~en curso..",
    /* 18 */ "5.1 Prueba 4G~~en curso.",
    /* 19 */ "5.1 Prueba 4G~~en curso..",
    /* 20 */ "No conectado",
    /* 21 */ "error análisis~~export mongo",
    /* 22 */ "no se puede~~crear la~~exportación",
    /* 23 */ "error escritura~~salida",
    /* 24 */ "error escritura~~exportación",
    /* 25 */ "exportación~~realizada",
    /* 26 */ "se produjo~un error",
    /* 27 */ "iniciar la~~exportación~~de la config",
    /* 28 */ "USB ya~~montado en~",
    /* 29 */ "no se puede~~montar la~~memoria USB",
    /* 30 */ "Memoria USB~~montada en~",
    /* 31 */ "Memoria USB~~montada sobre~",
    /* 32 */ "Reiniciando...",
    /* 33 */ "No hay~~unidades",
    /* 34 */ "ok",
    /* 35 */ "Alarma técnica",
    /* 36 */ "Alarma estadística",
    /* 37 */ "Alarma de~~nivel bajo",
    /* 38 */ nullptr,
    /* 39 */ "En recálculo",
    /* 40 */ "~~Número Id=",
    /* 41 */ "5.1 Prueba 4G~~en curso",
    /* 42 */ "5.1 Estado:~~no conectado",
    /* 43 */ "~~Nivel: ",
    /* 44 */ "No hay señal",
    /* 45 */ "Bajo",
    /* 46 */ "Media",
    /* 47 */ "Fuerte",
    /* 48 */ "5.1 Estado: ",
    /* 49 */ "~~nivel: ",
    /* 50 */ "4.2 ¿Reiniciar~~el controlador?",
    /* 51 */ "6. Identificación~~de módulos",
    /* 52 */ kSupportEs.data,
    /* 53 */ "No hay~~unidades en esta~~instalación",
    /* 54 */ "Parpadeo LEDs~~durante 1 minuto~~en curso...",
    /* 55 */ "no se pueden~~hacer parpadear~~los leds",
    /* 56 */ "parpadeo~~leds en curso...",
    /* 57 */ "Parpadeo LEDs~~durante 1 minuto~~en curso.",
    /* 58 */ "Parpadeo LEDs~~durante 1 minuto~~en curso..",
    /* 59 */ " Identificar~~",
    /* 60 */ "exportación~~en curso...",
    /* 61 */ "Exportación~~realizada.",
    /* 62 */ "7.1 ¿Exportar la~~config?",
    /* 63 */ "7. Importar/Exportar~~USB",
    /* 64 */ "7.2 ¿Importar la~~config?",
    /* 65 */ "Importación~~en curso...",
    /* 66 */ "Importación~~realizada.",
    /* 67 */ "Punto de acceso~~en curso",
    /* 68 */ "Punto de acceso~~en curso...",
    /* 69 */ "Punto de acceso~~activo~~Clave:",
    /* 70 */ "~~Dirección web:~~192.168.100.1",
    /* 71 */ "Atención,~~al validar~~el punto de acceso~~se eliminará",
    /* 72 */ "Desactivación~~en curso",
    /* 73 */ "Desactivación~~en curso...",
    /* 74 */ "Modo acceso~~desactivado",
    /* 75 */ "2.1 ~~no conectado",
    /* 76 */ "El controlador~~no existe",
    /* 77 */ "3.1 ¿Conectar~~la pantalla~~por wifi?",
    /* 78 */ "Punto de acceso~~no iniciado",
};
// Row 38 is written out as nullptr for this count: leaving it out would move rows 39 to 78 up by
// one and make 78 rows.
static_assert(std::size(kSpanish) == kMessageCount);

// A locale with no texts.
constexpr std::array<const char*, kMessageCount> kNone{};

// ---- Compile-time checks of the tables ----

constexpr bool KeysUnique() {
  // Compares each pair once, 79 * 78 / 2 = 3081 comparisons, all during compilation. A repeated
  // key would otherwise go unnoticed, since emplace in messageKeyToIndex keeps the first entry and
  // the later row could never be reached.
  for (int i = 0; i < kMessageCount; ++i) {
    for (int j = i + 1; j < kMessageCount; ++j) {
      // The string_views make this compare characters; comparing the pointers would say nothing
      // about the text. Case counts, so "Not connected" (5) and "Not Connected" (20) are two keys.
      if (std::string_view(kKeys[i]) == std::string_view(kKeys[j])) return false;
    }
  }
  return true;
}
static_assert(KeysUnique(), "a message key appears twice");

// Takes a bare pointer, so the table passed must have kMessageCount slots. Null slots pass, which
// lets the German table, with 74 of them, go through the same check.
constexpr bool NoPercent(const char* const* texts) {
  for (int i = 0; i < kMessageCount; ++i) {
    if (texts[i] != nullptr && std::string_view(texts[i]).find('%') != std::string_view::npos)
      return false;
  }
  return true;
}
static_assert(NoPercent(kKeys) && NoPercent(kGerman.data()) && NoPercent(kFrench) &&
                  NoPercent(kSpanish),
              "a catalogue text holds a per-cent sign");

// Has no null test, unlike the other table checks: building a string_view from a null slot is not
// a constant expression and stops the build. Use it only on tables with no gaps, as kKeys and
// kFrench are.
constexpr bool Ascii(const char* const* texts) {
  for (int i = 0; i < kMessageCount; ++i) {
    for (char c : std::string_view(texts[i])) {
      // Where char is signed, a byte such as 0xC3 is negative and would never reach 0x80; the cast
      // makes the comparison work on either kind of platform.
      if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
  }
  return true;
}
static_assert(Ascii(kKeys) && Ascii(kFrench), "an English key or a French text is not ASCII");

// A translation keeps its key's outer blanks and the line-break marks at its ends.
constexpr bool SameEnds(std::string_view key, std::string_view text) {
  // The empty test comes first because front() and back() are undefined on an empty view.
  auto starts = [](std::string_view s, char c) { return !s.empty() && s.front() == c; };
  auto ends = [](std::string_view s, char c) { return !s.empty() && s.back() == c; };
  // Looks at one character at each end, so it sees whether a mark is there but not how many: "~"
  // in place of "~~" would pass. Breaks inside the text are free to differ, as in key 7, where
  // French has one and English none.
  return starts(key, ' ') == starts(text, ' ') && ends(key, ' ') == ends(text, ' ') &&
         starts(key, '~') == starts(text, '~') && ends(key, '~') == ends(text, '~');
}
constexpr bool KeepEnds(const char* const* texts) {
  for (int i = 0; i < kMessageCount; ++i) {
    if (texts[i] != nullptr && !SameEnds(kKeys[i], texts[i])) return false;
  }
  return true;
}
static_assert(KeepEnds(kGerman.data()) && KeepEnds(kFrench) && KeepEnds(kSpanish),
              "a translation lost or gained an outer blank or break");

// An empty text that is not null would count as found in Lookup, and a Printer would stop there
// and show nothing instead of trying the fallback. A gap must therefore be written as nullptr.
constexpr bool NoEmptyText(const char* const* texts) {
  for (int i = 0; i < kMessageCount; ++i) {
    if (texts[i] != nullptr && std::string_view(texts[i]).empty()) return false;
  }
  return true;
}
static_assert(NoEmptyText(kGerman.data()) && NoEmptyText(kFrench) && NoEmptyText(kSpanish));

// The nine locales as the catalogue registers them.
struct LocaleTable {
  const char* tag;
  const char* const* texts;
};
// The en_GB row uses the keys as its texts, so each key translates to itself. The five rows on
// kNone are found by Find but miss on every key, so a Printer for "en_US" passes over that
// dictionary and takes its text from the fallback.
constexpr LocaleTable kLocales[] = {
    {"de_DE", kGerman.data()},
    {"en_GB", kKeys},
    {"en_US", kNone.data()},
    {"es_ES", kSpanish},
    {"fr_FR", kFrench},
    {"hu_HU", kNone.data()},
    {"it_IT", kNone.data()},
    {"nl_NL", kNone.data()},
    {"pl_PL", kNone.data()},
};

}  // namespace

std::string_view MessageKey(int index) {
  // The index is signed, so both ends need the test. The view returned points at constant data and
  // stays valid for the whole run.
  if (index < 0 || index >= kMessageCount) return {};
  return kKeys[index];
}

std::span<const std::string_view> MessageKeys() {
  // Static because the returned span does not own its elements; a local array would be gone when
  // the caller reads it.
  static const std::array<std::string_view, kMessageCount> keys = [] {
    std::array<std::string_view, kMessageCount> a;
    for (int i = 0; i < kMessageCount; ++i) a[i] = kKeys[i];
    return a;
  }();
  return keys;
}

const std::unordered_map<std::string_view, int>& messageKeyToIndex() {
  static const std::unordered_map<std::string_view, int> map = [] {
    std::unordered_map<std::string_view, int> m;
    // The map's keys are views into the constant tables, so no text is copied and none can expire
    // before the map.
    for (int i = 0; i < kMessageCount; ++i) m.emplace(kKeys[i], kIndexes[i]);
    return m;
  }();
  return map;
}

std::pair<std::string_view, bool> dictionary::Lookup(std::string_view key) const {
  const auto& index = messageKeyToIndex();
  auto it = index.find(key);
  // An unknown key and a gap in this locale give the same answer. Spanish with "In relearning"
  // reaches index 38, finds null there and reports false, and the Printer goes on to the next
  // dictionary.
  if (it == index.end()) return {std::string_view(), false};
  // Needs no range check: the map's values run from 0 to 78, and texts_ has a slot for each.
  const char* text = texts_[it->second];
  if (text == nullptr) return {std::string_view(), false};
  return {std::string_view(text), true};
}

int dictionary::Entries() const {
  int n = 0;
  // Gives 5 for German, 78 for Spanish and 0 for a locale on kNone.
  for (int i = 0; i < kMessageCount; ++i) n += texts_[i] != nullptr ? 1 : 0;
  return n;
}

std::string NormalizeTag(std::string_view tag) {
  std::string out(tag);
  for (char& c : out) {
    if (c == '_') c = '-';
    // std::tolower is undefined for negative values other than EOF, which a signed char holds for
    // bytes from 0x80 up, hence the cast to unsigned char.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// Matches whole tags only: "fr" does not find "fr_FR". Shortening a tag to its parents is done by
// the Printer, which calls this once for each form.
const dictionary* Catalog::Find(std::string_view tag) const {
  std::string want = NormalizeTag(tag);
  for (const auto& [registered, dict] : entries_) {
    // The binding refers to the element inside entries_, so the address outlives the loop. It
    // holds as long as entries_ is not changed, and Printers keep such pointers.
    if (NormalizeTag(registered) == want) return &dict;
  }
  return nullptr;
}

std::vector<std::string> Catalog::Tags() const {
  std::vector<std::string> tags;
  for (const auto& e : entries_) tags.push_back(e.first);
  // Sorts the copy being returned; entries_ keeps its registration order.
  std::sort(tags.begin(), tags.end());
  return tags;
}

const Catalog& DefaultCatalog() {
  static const Catalog catalog = [] {
    Catalog c;
    // Fills the private members directly, as a friend of Catalog. The class has no public way to
    // change them, so pointers given out by Find stay valid once the catalogue is built.
    for (const LocaleTable& l : kLocales) c.entries_.emplace_back(l.tag, dictionary(l.texts));
    // Written with "-" although the locale is registered as "en_GB"; the two meet because Find
    // normalises both sides to "en-gb".
    c.fallback_ = "en-GB";
    return c;
  }();
  return catalog;
}

}  // namespace languages::translations
