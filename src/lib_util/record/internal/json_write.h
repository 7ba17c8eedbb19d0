// Writing a record's JSON form: each field under its JSON key in table order,
// flattened records in place, instants as RFC 3339 text, floats in their
// shortest decimal form, lists never filled as null.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>

#include "lib_util/record/internal/codec_support.h"
#include "lib_util/record/internal/table_checks.h"
#include "lib_util/record/internal/walk.h"

namespace lib_util::record::detail {

template <class R>
void JsonFields(const R& rec, nlohmann::ordered_json& obj);

// The JSON value of one field's value `v` (flags `fl`).
template <class T>
nlohmann::ordered_json JsonValue(const T& v, unsigned fl) {
  static_assert(kSupported<T>, "type not supported by the record engine");
  using J = nlohmann::ordered_json;
  if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool>) {
    return J(v);
  } else if constexpr (kIsInt<T> && std::is_signed_v<T>) {
    return J(static_cast<int64_t>(v));
  } else if constexpr (kIsInt<T>) {
    return J(static_cast<uint64_t>(v));
  } else if constexpr (std::is_same_v<T, float>) {
    return J(ShortDouble(v));
  } else if constexpr (std::is_floating_point_v<T>) {
    return J(static_cast<double>(v));
  } else if constexpr (std::is_same_v<T, Instant>) {
    return J(v.RFC3339());
  } else if constexpr (std::is_enum_v<T>) {
    if constexpr (NamedEnum<T>) {
      if (fl & flags::kEnumText) return J(std::string(EnumName(v)));
    }
    return JsonValue(static_cast<std::underlying_type_t<T>>(v), fl);
  } else if constexpr (Record<T>) {
    J obj = J::object();
    JsonFields(v, obj);
    return obj;
  } else if constexpr (IsList<T>::value || IsVector<T>::value) {
    if (ListIsNull(v)) return J(nullptr);
    J arr = J::array();
    for (const auto& item : v) arr.push_back(JsonValue(item, fl));
    return arr;
  } else if constexpr (std::is_same_v<T, Any>) {
    return AnyToJson(v);
  }
}

// Sets the JSON fields of `rec` in `obj` (flattened records into the same
// object).
template <class R>
void JsonFields(const R& rec, nlohmann::ordered_json& obj) {
  ForEachField<R>([&](auto idx) {
    constexpr const auto& f = FieldAt<R>(idx);
    using M = typename std::remove_cvref_t<decltype(f)>::Member;
    if constexpr (f.has(flags::kNoJson)) {
      return true;
    } else if constexpr (Record<M> && f.has(flags::kFlattenJson)) {
      JsonFields(rec.*(f.member), obj);
      return true;
    } else {
      const M& v = rec.*(f.member);
      if constexpr (!Record<M> && !std::is_same_v<M, Instant> && f.has(flags::kOmitJsonEmpty)) {
        if (IsEmpty(v)) return true;
      }
      obj[std::string(f.json_key())] = JsonValue(v, f.flags);
      return true;
    }
  });
}

}  // namespace lib_util::record::detail

namespace lib_util::record {

template <class R>
nlohmann::ordered_json Codec<R>::ToJson(const R& rec) {
  static_assert(detail::CheckTable<R>());
  nlohmann::ordered_json obj = nlohmann::ordered_json::object();
  detail::JsonFields(rec, obj);
  return obj;
}

}  // namespace lib_util::record
