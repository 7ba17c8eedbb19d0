// The message catalogue behind the localised printer: 79 message keys (each
// key is its British English text, compared byte for byte, outer blanks
// included) and their texts in nine locales.
//
// The tables are constant data checked at compile time (79 keys, no key twice,
// no per-cent sign, French in ASCII, every translation keeping its key's
// leading and trailing blank). The catalogue is built on first use, so it is
// ready before any caller of the printer, whatever the order of start-up.
//
// Thread-safe: everything here is immutable once built.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace languages::translations {

inline constexpr int kMessageCount = 79;

// Support contacts shown by the support page (key 52). Placeholder values
// reserved for documentation; the deployment's own go here.
inline constexpr std::string_view SUPPORT_TELEPHONE = "+33 1 99 00 00 00";
inline constexpr std::string_view SUPPORT_EMAIL = "support@example.com";

// The message key of an index 0..78 (empty text outside that range).
std::string_view MessageKey(int index);
// All 79 keys, by index.
std::span<const std::string_view> MessageKeys();

// Message key -> index 0..78.
const std::unordered_map<std::string_view, int>& messageKeyToIndex();

// The texts of one locale.
class dictionary {
 public:
  // `texts` holds kMessageCount entries, by index; a null entry means the
  // locale has no text for that key.
  explicit dictionary(const char* const* texts) : texts_(texts) {}

  // Found: the locale's text for `key` and true. Not found (a key that is
  // not among the 79, or one this locale has no text for): empty text, false.
  std::pair<std::string_view, bool> Lookup(std::string_view key) const;

  // Number of keys this locale has a text for.
  int Entries() const;

 private:
  const char* const* texts_;
};

// Locale tag -> dictionary, with a fallback language.
class Catalog {
 public:
  // The dictionary of `tag` ("fr_FR", "fr-FR" or "fr-fr" alike), or nullptr
  // when the catalogue has none for it.
  const dictionary* Find(std::string_view tag) const;
  // The registered tags as written in the catalogue ("de_DE", ...), sorted.
  std::vector<std::string> Tags() const;
  // The language used when none of a printer's own tags has a text ("en-GB").
  const std::string& Fallback() const { return fallback_; }

 private:
  friend const Catalog& DefaultCatalog();
  std::vector<std::pair<std::string, dictionary>> entries_;  // (registered tag, dictionary)
  std::string fallback_;
};

// The catalogue of the nine locales, fallback "en-GB"; built once, on first use.
const Catalog& DefaultCatalog();

// The canonical form used to compare tags: "_" read as "-", lower case
// ("fr_FR" -> "fr-fr").
std::string NormalizeTag(std::string_view tag);

}  // namespace languages::translations
