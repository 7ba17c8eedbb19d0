/*
 * Translates keys through a list of dictionaries fixed when a Printer is built, and keeps the
 * process-wide Localizer behind a mutex. Readers copy a shared_ptr to an immutable Localizer under
 * the lock and translate after releasing it, so Set can swap the pointer without disturbing a
 * translation under way.
 */
#include "languages/language/language.h"

#include <memory>
#include <mutex>

namespace languages::language {
namespace {

struct Current {
  std::mutex mu;
  std::shared_ptr<const Localizer> localizer =
      std::make_shared<const Localizer>(Localizer{"en_GB", Printer("en_GB")});
};

Current& current() {
  static Current c;
  return c;
}

std::shared_ptr<const Localizer> Snapshot() {
  Current& c = current();
  std::lock_guard<std::mutex> lock(c.mu);
  return c.localizer;
}

}  // namespace

Printer::Printer(std::string_view tag) : tag_(tag) {
  const translations::Catalog& catalog = translations::DefaultCatalog();
  std::string t = translations::NormalizeTag(tag);
  while (!t.empty()) {
    if (const translations::dictionary* d = catalog.Find(t)) chain_.push_back(d);
    std::size_t dash = t.rfind('-');
    if (dash == std::string::npos) break;
    t.resize(dash);
  }
  // For "en_GB" this adds the same dictionary a second time, which only repeats a miss.
  if (const translations::dictionary* d = catalog.Find(catalog.Fallback())) chain_.push_back(d);
}

std::string Printer::Sprintf(std::string_view key) const {
  for (const translations::dictionary* d : chain_) {
    auto [text, found] = d->Lookup(key);
    if (found) return std::string(text);
  }
  return std::string(key);
}

Localizer GlobalLocalizer::Get() const { return *Snapshot(); }

std::string GlobalLocalizer::ID() const { return Snapshot()->ID; }

void GlobalLocalizer::Set(std::string_view tag) {
  // Built before the lock is taken, so readers wait only for the swap; snapshots already taken
  // keep the old Localizer alive.
  auto next = std::make_shared<const Localizer>(Localizer{std::string(tag), Printer(tag)});
  Current& c = current();
  std::lock_guard<std::mutex> lock(c.mu);
  c.localizer = std::move(next);
}

std::string GlobalLocalizer::Sprintf(std::string_view key) const {
  return Snapshot()->Printer.Sprintf(key);
}

std::string T(std::string_view key) { return localizer.Sprintf(key); }

}  // namespace languages::language
