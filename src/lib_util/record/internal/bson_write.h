// Writing a record into a BSON document: each field's value under its BSON
// key, in table order, with the element type the contract in record.h names.
// Nested records and lists recurse here; inline records write their keys at
// the outer level. A failure carries the key path of the value that failed.
#pragma once

#include <bson/bson.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "lib_util/record/internal/codec_support.h"
#include "lib_util/record/internal/table_checks.h"
#include "lib_util/record/internal/walk.h"

namespace lib_util::record::detail {

template <class R>
Fail WriteFields(const R& rec, bson_t* b);

// Appends one value of a field (flags `fl`) under `key`.
template <class T>
Fail AppendValue(bson_t* b, std::string_view key, const T& v, unsigned fl) {
  static_assert(kSupported<T>, "type not supported by the record engine");
  if constexpr (std::is_same_v<T, std::string>) {
    return AppendText(b, key, v);
  } else if constexpr (std::is_same_v<T, bool>) {
    return AppendBool(b, key, v);
  } else if constexpr (kIsInt<T> && std::is_signed_v<T>) {
    return AppendSigned(b, key, v, false);
  } else if constexpr (kIsInt<T>) {
    if constexpr (sizeof(T) <= 2) return AppendSigned(b, key, v, false);
    return AppendUnsigned(b, key, v, true);
  } else if constexpr (std::is_floating_point_v<T>) {
    return AppendDouble(b, key, static_cast<double>(v));
  } else if constexpr (std::is_same_v<T, Instant>) {
    return AppendMillis(b, key, v.UnixMillis());
  } else if constexpr (std::is_enum_v<T>) {
    if constexpr (NamedEnum<T>) {
      if (fl & flags::kEnumText) return AppendText(b, key, EnumName(v));
    }
    return AppendValue(b, key, static_cast<std::underlying_type_t<T>>(v), fl);
  } else if constexpr (Record<T>) {
    bson_t child;
    if (auto f = BeginChild(b, key, false, &child)) return f;
    Fail inner = WriteFields(v, &child);
    Fail end = EndChild(b, &child);
    if (inner) return Under(key, std::move(inner));
    return end;
  } else if constexpr (IsList<T>::value || IsVector<T>::value) {
    if (ListIsNull(v)) return AppendNull(b, key);
    bson_t child;
    if (auto f = BeginChild(b, key, true, &child)) return f;
    Fail inner;
    uint32_t i = 0;
    for (const auto& item : v) {
      char buf[16];
      const char* idx;
      size_t len = bson_uint32_to_string(i++, &idx, buf, sizeof buf);
      inner = AppendValue(&child, std::string_view(idx, len), item, fl);
      if (inner) break;
    }
    Fail end = EndChild(b, &child);
    if (inner) return Under(key, std::move(inner));
    return end;
  } else if constexpr (std::is_same_v<T, Any>) {
    if (auto err = AppendAny(b, key, v)) return Failure{std::string(key), err.message()};
    return {};
  }
}

// Appends every stored field of `rec` to `b`; stops at the first failure.
template <class R>
Fail WriteFields(const R& rec, bson_t* b) {
  Fail out;
  ForEachField<R>([&](auto idx) {
    constexpr const auto& f = FieldAt<R>(idx);
    using M = typename std::remove_cvref_t<decltype(f)>::Member;
    if constexpr (f.has(flags::kNotStored)) {
      return true;
    } else if constexpr (Record<M> && f.has(flags::kInlineBson)) {
      out = WriteFields(rec.*(f.member), b);
      return !out;
    } else {
      const M& v = rec.*(f.member);
      if constexpr (!Record<M> && f.has(flags::kOmitBsonEmpty)) {
        if (IsEmpty(v)) return true;
      }
      out = AppendValue(b, f.bson_key(), v, f.flags);
      if (out && out->path.empty()) out->path = std::string(f.bson_key());
      return !out;
    }
  });
  return out;
}

}  // namespace lib_util::record::detail

namespace lib_util::record {

template <class R>
Error Codec<R>::ToBson(const R& rec, bson_t* out) {
  static_assert(detail::CheckTable<R>());
  if (detail::Fail f = detail::WriteFields(rec, out)) {
    return Error("error encoding key " + f->path + ": " + f->reason);
  }
  return {};
}

}  // namespace lib_util::record
