// The localised printer that every screen text, connection message and export
// error passes through, and the global `localizer` the library uses.
//
// A Printer translates a message key with no arguments: it looks the key up
// in the dictionary of its own language tag, then in those of the tag's
// parent languages (the last subtag dropped each time: "fr-FR" -> "fr"), then
// in the catalogue's fallback language; the first text found is the answer,
// and when none has one the key itself is. Texts are never formats: a text
// with "%" comes back unchanged. Tags are accepted as "fr_FR" or "fr-FR".
//
// Printer and Localizer are plain values, safe to share between threads. The
// global `localizer` may be read and switched from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "languages/translations/catalog.h"

namespace languages::language {

class Printer {
 public:
  // A printer for `tag` over the default catalogue (built here if it is not yet).
  explicit Printer(std::string_view tag = "en_GB");

  // The translation of `key`: the first text found along the tag, its parents
  // and the fallback; the key itself when none has one.
  std::string Sprintf(std::string_view key) const;

  // The tag as given.
  const std::string& Tag() const { return tag_; }

 private:
  std::string tag_;
  std::vector<const translations::dictionary*> chain_;  // own tag, parents, fallback
};

struct Localizer {
  std::string ID;
  ::languages::language::Printer Printer;
};

// The process-wide localizer: "en_GB" until its owner switches it.
class GlobalLocalizer {
 public:
  constexpr GlobalLocalizer() = default;
  GlobalLocalizer(const GlobalLocalizer&) = delete;
  GlobalLocalizer& operator=(const GlobalLocalizer&) = delete;

  // A copy of the current localizer.
  Localizer Get() const;
  // The current language tag.
  std::string ID() const;
  // Switches the language; printing on other threads goes on with the old
  // one or the new one, never a mix.
  void Set(std::string_view tag);
  // The translation of `key` in the current language.
  std::string Sprintf(std::string_view key) const;
};

inline GlobalLocalizer localizer;

// Shorthand for localizer.Sprintf(key): the text to show for `key`.
std::string T(std::string_view key);

}  // namespace languages::language
