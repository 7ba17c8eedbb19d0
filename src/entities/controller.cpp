/*
 * Masks the values of secret keys in JSON trees, Any documents and JSON texts, and compiles the
 * codec of ControllerConfig. The keys come from the kSecret flags in that record's field table, so
 * a field newly flagged there is masked without a change here. JSON is masked in place on a copy,
 * while Any values are rebuilt by MaskAny and MaskDocument, which call each other down the tree.
 */
#include "entities/controller.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <tuple>
#include <utility>

#include "lib_util/record/internal/codec.h"

namespace entities {
namespace {

using lib_util::record::Any;
using lib_util::record::kSecretMask;

// The match is exact and case-sensitive.
bool IsSecretKey(std::string_view key) {
  const auto& keys = SecretKeys();
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// A non-empty value under a secret key is replaced whole, even a number or an object; other values
// are searched further down. In {"wifi_key":"","a":[{"access_mode_key":"x"}]} the first stays
// empty and the "x" is masked.
template <class J>
void MaskJson(J& j) {
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      J& v = it.value();
      if (IsSecretKey(it.key())) {
        // The type is tested before get_ref, which throws when the value is not a string.
        bool empty =
            v.is_null() || (v.is_string() && v.template get_ref<const std::string&>().empty());
        if (!empty) v = std::string(kSecretMask);
      } else {
        MaskJson(v);
      }
    }
  } else if (j.is_array()) {
    for (J& v : j) MaskJson(v);
  }
}

Any MaskAny(Any v);

Any::Document MaskDocument(Any::Document doc) {
  for (auto& [key, v] : doc) {
    if (IsSecretKey(key)) {
      const std::string* text = v.get_if<std::string>();
      bool empty = v.IsNothing() || (text != nullptr && text->empty());
      if (!empty) v = Any(std::string(kSecretMask));
    } else {
      v = MaskAny(std::move(v));
    }
  }
  return doc;
}

// A plain value comes back unchanged: only MaskDocument sees keys, so a bare text carries nothing
// to match.
Any MaskAny(Any v) {
  if (const Any::Document* doc = v.get_if<Any::Document>()) return Any(MaskDocument(*doc));
  if (const Any::Array* arr = v.get_if<Any::Array>()) {
    Any::Array out;
    out.reserve(arr->size());
    for (const Any& item : *arr) out.push_back(MaskAny(item));
    return Any(std::move(out));
  }
  return v;
}

}  // namespace

// Built on the first call and then shared; the language makes that initialisation safe between
// threads.
const std::vector<std::string_view>& SecretKeys() {
  static const std::vector<std::string_view> keys = [] {
    std::vector<std::string_view> out;
    // Skips duplicates: a field whose BSON and JSON keys are equal is listed once.
    auto add = [&](std::string_view k) {
      if (std::find(out.begin(), out.end(), k) == out.end()) out.push_back(k);
    };
    std::apply(
        [&](const auto&... f) {
          ((f.has(lib_util::record::flags::kSecret) ? (add(f.bson_key()), add(f.json_key()))
                                                    : void()),
           ...);
        },
        lib_util::record::kFields<ControllerConfig>);
    return out;
  }();
  return keys;
}

nlohmann::json MaskSecrets(nlohmann::json doc) {
  MaskJson(doc);
  return doc;
}

nlohmann::ordered_json MaskSecrets(nlohmann::ordered_json doc) {
  MaskJson(doc);
  return doc;
}

Any MaskSecrets(Any doc) { return MaskAny(std::move(doc)); }

Any::Document MaskSecrets(Any::Document doc) { return MaskDocument(std::move(doc)); }

std::string MaskSecretsInJsonText(std::string_view text) {
  // With exceptions off, a parse failure gives a discarded value, which the next line tests.
  auto j = nlohmann::ordered_json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) return "<unreadable JSON text>";
  MaskJson(j);
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace entities

// The encoding of each record of controller.h, compiled here once (see
// lib_util/record/record.h).
template struct lib_util::record::Codec<entities::ControllerConfig>;
