// Reading a record's JSON form, leniently: a value of a wrong type leaves that
// one field zero and reading goes on, and the first such failure (with its key
// path) is what the caller reports. The device conversions rely on this: they
// read whatever a peer sent and keep every field that did read. Works on both
// nlohmann::json and nlohmann::ordered_json (J).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "lib_util/record/internal/codec_support.h"
#include "lib_util/record/internal/table_checks.h"
#include "lib_util/record/internal/walk.h"

namespace lib_util::record::detail {

// A JSON value's type in error texts ("number" for every kind of number).
template <class J>
std::string JsonTypeName(const J& j) {
  if (j.is_number()) return "number";
  return j.type_name();
}

template <class J>
JsonNum NumKind(const J& j) {
  if (j.is_number_unsigned()) return JsonNum::kUnsigned;
  if (j.is_number_integer()) return JsonNum::kSigned;
  if (j.is_number_float()) return JsonNum::kFloat;
  return JsonNum::kOther;
}

template <class J>
Fail JsonMismatch(const J& j, std::string_view want) {
  return Reason("cannot read " + JsonTypeName(j) + " as " + std::string(want));
}

template <class J, class R>
Fail JsonReadFields(const J& obj, R& rec);

// Reads `j` into `v`. A value of the wrong type sets `v` to zero and answers
// the failure; inside records and lists, the first failure of a part. null
// leaves `v` as it is.
template <class J, class T>
Fail JsonRead(const J& j, T& v, unsigned fl) {
  static_assert(kSupported<T>, "type not supported by the record engine");
  if (j.is_null()) return {};
  Fail fail;
  if constexpr (std::is_same_v<T, std::string>) {
    if (j.is_string()) {
      v = j.template get_ref<const std::string&>();
    } else {
      fail = JsonMismatch(j, "text");
    }
  } else if constexpr (std::is_same_v<T, bool>) {
    if (j.is_boolean()) {
      v = j.template get<bool>();
    } else {
      fail = JsonMismatch(j, "a boolean");
    }
  } else if constexpr (kIsInt<T>) {
    JsonNum kind = NumKind(j);
    if (kind == JsonNum::kOther) {
      fail = JsonMismatch(j, "an integer");
    } else {
      int64_t i = kind == JsonNum::kSigned ? j.template get<int64_t>() : 0;
      uint64_t u = kind == JsonNum::kUnsigned ? j.template get<uint64_t>() : 0;
      double d = kind == JsonNum::kFloat ? j.template get<double>() : 0;
      if constexpr (std::is_signed_v<T>) {
        int64_t x = 0;
        fail = JsonSigned(
            kind, i, u, d, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), x);
        if (!fail) v = static_cast<T>(x);
      } else {
        uint64_t x = 0;
        fail = JsonUnsigned(kind, i, u, d, std::numeric_limits<T>::max(), x);
        if (!fail) v = static_cast<T>(x);
      }
    }
  } else if constexpr (std::is_floating_point_v<T>) {
    if (j.is_number()) {
      v = static_cast<T>(j.template get<double>());
    } else {
      fail = JsonMismatch(j, "a number");
    }
  } else if constexpr (std::is_same_v<T, Instant>) {
    if (!j.is_string()) {
      fail = JsonMismatch(j, "an RFC 3339 time");
    } else if (auto t = Instant::ParseRFC3339(j.template get_ref<const std::string&>())) {
      v = *t;
    } else {
      fail = Reason("cannot parse \"" + j.template get<std::string>() + "\" as an RFC 3339 time");
    }
  } else if constexpr (std::is_enum_v<T>) {
    bool done = false;
    if constexpr (NamedEnum<T>) {
      if (fl & flags::kEnumText) {
        done = true;
        if (!j.is_string()) {
          fail = JsonMismatch(j, "text");
        } else if (!EnumFromName(j.template get_ref<const std::string&>(), v)) {
          fail = Reason("unknown value \"" + j.template get<std::string>() + "\"");
        }
      }
    }
    if (!done) {
      std::underlying_type_t<T> x{};
      fail = JsonRead(j, x, fl);
      if (!fail) v = static_cast<T>(x);
    }
  } else if constexpr (Record<T>) {
    if (!j.is_object()) {
      fail = JsonMismatch(j, "an object");
    } else {
      return JsonReadFields(j, v);  // partial failures keep what was read
    }
  } else if constexpr (IsList<T>::value || IsVector<T>::value) {
    if (!j.is_array()) {
      fail = JsonMismatch(j, "a list");
    } else {
      T out{};
      if constexpr (IsList<T>::value) out = T::Empty();
      Fail first;
      for (size_t i = 0; i < j.size(); ++i) {
        typename T::value_type item{};
        Fail f = JsonRead(j[i], item, fl);  // a bad element stays zero
        if (f && !first) first = Under(std::to_string(i), std::move(f));
        out.push_back(std::move(item));
      }
      v = std::move(out);
      return first;
    }
  } else if constexpr (std::is_same_v<T, Any>) {
    v = AnyFromJson(j);
  }
  if (fail) v = T{};
  return fail;
}

// Reads the JSON fields of `rec` from the object `obj` (flattened records
// from the same object); answers the first failure.
template <class J, class R>
Fail JsonReadFields(const J& obj, R& rec) {
  Fail first;
  ForEachField<R>([&](auto idx) {
    constexpr const auto& f = FieldAt<R>(idx);
    using M = typename std::remove_cvref_t<decltype(f)>::Member;
    Fail fail;
    if constexpr (f.has(flags::kNoJson)) {
      return true;
    } else if constexpr (Record<M> && f.has(flags::kFlattenJson)) {
      fail = JsonReadFields(obj, rec.*(f.member));
    } else {
      auto it = obj.find(std::string(f.json_key()));
      if (it == obj.end()) return true;
      fail = Under(f.json_key(), JsonRead(*it, rec.*(f.member), f.flags));
    }
    if (fail && !first) first = std::move(fail);
    return true;
  });
  return first;
}

}  // namespace lib_util::record::detail

namespace lib_util::record {

namespace detail {

template <class J, class R>
Error FromJsonObject(const J& j, R& rec) {
  rec = R{};
  if (!j.is_object()) {
    if (j.is_null()) return {};
    return Error("json: cannot read " + JsonTypeName(j) + " as a record");
  }
  if (Fail f = JsonReadFields(j, rec)) {
    return Error("json: error reading key " + f->path + ": " + f->reason);
  }
  return {};
}

}  // namespace detail

template <class R>
Error Codec<R>::FromJson(const nlohmann::json& j, R& rec) {
  static_assert(detail::CheckTable<R>());
  return detail::FromJsonObject(j, rec);
}

template <class R>
Error Codec<R>::FromJson(const nlohmann::ordered_json& j, R& rec) {
  static_assert(detail::CheckTable<R>());
  return detail::FromJsonObject(j, rec);
}

}  // namespace lib_util::record
