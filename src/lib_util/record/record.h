// The record-encoding engine: one field table per record (field.h) drives the
// database document (BSON), the JSON form and the log text forms.
//
// Element types in documents: text -> string; bool -> boolean; double/float ->
// double; Instant -> UTC datetime in milliseconds (finer parts dropped, the
// zero instant written like any other); int8/16/32 and uint8/16 -> int32;
// int64 -> int32 when it fits, else int64; uint32/64 -> int64 (above the
// int64 range the write fails); enums -> as their underlying integer, or their
// name with kEnumText; records -> nested document, or their keys in place with
// kInlineBson (nested records are written even with kOmitBsonEmpty); List /
// std::vector -> array, a never-filled List or an empty std::vector -> null;
// Any -> the element type of what it holds.
//
// Omit-when-empty leaves out false, 0, "", the zero instant, an empty list and
// an Any holding nothing; in JSON it never leaves out an instant or a record.
//
// All functions are stateless; safe from any thread on distinct values.
#pragma once

#include <bson/bson.h>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <tuple>
#include <array>
#include <type_traits>
#include <utility>
#include <vector>

#include "lib_util/error.h"
#include "lib_util/log/value_text.h"
#include "lib_util/record/any.h"
#include "lib_util/record/codec_support.h"
#include "lib_util/record/field.h"
#include "lib_util/record/list.h"
#include "lib_util/time/instant.h"

namespace lib_util::record {

// Appends the record's fields to `out` (an initialised bson_t) in table order.
// Fails, with an error naming the key, for an unsigned value above the int64
// range or a document that cannot grow; `out` is then unspecified.
template <class R>
Error ToBson(const R& rec, bson_t* out);

// Reads `doc` into `rec` (first reset to its zero value). Strict: a value of a
// wrong element type stops reading with an error naming the key (dotted for
// nested keys, e.g. "technical_error.hp"); fields read before it keep their
// values. Unknown keys ("_id" among them) are ignored; missing keys leave the
// field at zero; null reads as zero (a never-filled list).
// Integer fields accept int32, int64, or a double without fraction when the
// value fits the field's range; float fields accept any of the three.
template <class R>
Error FromBson(const bson_t* doc, R& rec);

// The JSON form: JSON keys in table order, flattened records in place,
// instants as RFC 3339 text ("Z", fractional digits only as needed).
template <class R>
nlohmann::ordered_json ToJson(const R& rec);

// Reads a JSON object into `rec` (first reset to its zero value). Lenient: a
// value of a wrong type leaves that one field zero and reading goes on; the
// first such error (naming the key) is answered. null leaves a field as it is;
// unknown keys are ignored. A JSON value that is not an object is an error.
template <class R>
Error FromJson(const nlohmann::json& j, R& rec);
template <class R>
Error FromJson(const nlohmann::ordered_json& j, R& rec);

// Log text: "{v1 v2 ...}", with plus "{Name:v1 Id:v2 ...}"; nested and inline
// records as "{...}", lists "[a b]", instants as LogText(Instant); secret
// fields are shown as "********" (an empty secret as empty text).
template <class R>
std::string ToText(const R& rec, bool plus);

inline constexpr std::string_view kSecretMask = "********";

namespace detail {

template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<List<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
inline constexpr bool kIsInt =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>;

template <class T>
inline constexpr bool kSupported =
    std::is_same_v<T, std::string> || std::is_same_v<T, bool> || kIsInt<T> ||
    std::is_floating_point_v<T> || std::is_same_v<T, Instant> || std::is_enum_v<T> ||
    Record<T> || std::is_same_v<T, Any> || IsList<T>::value || IsVector<T>::value;

// Calls fn(std::integral_constant<size_t, I>) for each field index of R in
// order while fn answers true. The field is then a constant expression, so its
// flags choose code at compile time:
//   constexpr const auto& f = std::get<decltype(idx)::value>(kFields<R>);
template <class R, class Fn>
constexpr bool ForEachField(Fn&& fn) {
  constexpr std::size_t n = std::tuple_size_v<std::remove_cvref_t<decltype(kFields<R>)>>;
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return (fn(std::integral_constant<std::size_t, I>{}) && ...);
  }(std::make_index_sequence<n>{});
}

#define CTL_RECORD_FIELD_AT(R, idx) std::get<decltype(idx)::value>(::lib_util::record::kFields<R>)

template <class T>
struct ElementOf {
  using type = T;
};
template <class T>
struct ElementOf<List<T>> {
  using type = T;
};
template <class T, class A>
struct ElementOf<std::vector<T, A>> {
  using type = T;
};

// Keys written at this level of the document (json=false) or JSON object
// (json=true), inline/flattened records and skipped fields left aside.
template <class R>
constexpr bool UniqueKeys(bool json) {
  constexpr std::size_t n = std::tuple_size_v<std::remove_cvref_t<decltype(kFields<R>)>>;
  std::array<std::string_view, n> keys{};
  std::size_t k = 0;
  ForEachField<R>([&](auto idx) {
    constexpr const auto& f = CTL_RECORD_FIELD_AT(R, idx);
    using M = typename std::remove_cvref_t<decltype(f)>::Member;
    if (json) {
      if (!f.has(flags::kNoJson) && !(Record<M> && f.has(flags::kFlattenJson)))
        keys[k++] = f.json_key();
    } else {
      if (!f.has(flags::kNotStored) && !(Record<M> && f.has(flags::kInlineBson)))
        keys[k++] = f.bson_key();
    }
    return true;
  });
  for (std::size_t i = 0; i < k; ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (keys[i] == keys[j]) return false;
    }
  }
  return true;
}

// Compile-time checks of a table (each a static_assert).
template <class R>
constexpr bool CheckTable() {
  ForEachField<R>([](auto idx) {
    constexpr const auto& f = CTL_RECORD_FIELD_AT(R, idx);
    using M = typename std::remove_cvref_t<decltype(f)>::Member;
    static_assert(Record<M> || (!f.has(flags::kInlineBson) && !f.has(flags::kFlattenJson)),
                  "kInline / kInlineBson / kFlattenJson on a field that is not a record");
    static_assert(!f.has(flags::kEnumText) || NamedEnum<typename ElementOf<M>::type>,
                  "kEnumText on a field that is not an enum with EnumNames");
    static_assert(f.has(flags::kNotStored) || kSupported<M>,
                  "stored field of a type the record engine does not encode");
    static_assert(f.has(flags::kNoJson) || kSupported<M>,
                  "JSON field of a type the record engine does not encode");
    return true;
  });
  static_assert(UniqueKeys<R>(false), "two fields of the record share a BSON key");
  static_assert(UniqueKeys<R>(true), "two fields of the record share a JSON key");
  return true;
}

template <class E>
std::string_view EnumName(E v) {
  for (const auto& [value, name] : EnumNames(v)) {
    if (value == v) return name;
  }
  return {};
}
template <class E>
bool EnumFromName(std::string_view name, E& out) {
  for (const auto& [value, n] : EnumNames(E{})) {
    if (n == name) {
      out = value;
      return true;
    }
  }
  return false;
}

template <class T>
bool IsEmpty(const T& v) {
  if constexpr (std::is_same_v<T, std::string>) {
    return v.empty();
  } else if constexpr (std::is_same_v<T, bool>) {
    return !v;
  } else if constexpr (std::is_arithmetic_v<T>) {
    return v == 0;
  } else if constexpr (std::is_enum_v<T>) {
    return static_cast<std::underlying_type_t<T>>(v) == 0;
  } else if constexpr (std::is_same_v<T, Instant>) {
    return v.IsZero();
  } else if constexpr (IsList<T>::value || IsVector<T>::value) {
    return v.empty();
  } else if constexpr (std::is_same_v<T, Any>) {
    return v.IsNothing();
  } else {
    return false;  // records are never empty
  }
}

// ---------------------------------------------------------------- BSON write

template <class R>
Fail WriteFields(const R& rec, bson_t* b);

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
    bool nil;
    if constexpr (IsList<T>::value) {
      nil = v.IsNil();
    } else {
      nil = v.empty();
    }
    if (nil) return AppendNull(b, key);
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

template <class R>
Fail WriteFields(const R& rec, bson_t* b) {
  Fail out;
  ForEachField<R>([&](auto idx) {
    constexpr const auto& f = CTL_RECORD_FIELD_AT(R, idx);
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

// ----------------------------------------------------------------- BSON read

template <class R>
Fail ReadDocument(bson_iter_t* it, R& rec);

template <class T>
Fail ReadValue(const bson_iter_t* it, T& v, unsigned fl) {
  static_assert(kSupported<T>, "type not supported by the record engine");
  if (IsNull(it)) {
    v = T{};
    return {};
  }
  if constexpr (std::is_same_v<T, std::string>) {
    return ReadText(it, v);
  } else if constexpr (std::is_same_v<T, bool>) {
    return ReadBool(it, v);
  } else if constexpr (kIsInt<T> && std::is_signed_v<T>) {
    int64_t x;
    if (auto f = ReadSigned(it, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), x))
      return f;
    v = static_cast<T>(x);
    return {};
  } else if constexpr (kIsInt<T>) {
    uint64_t x;
    if (auto f = ReadUnsigned(it, std::numeric_limits<T>::max(), x)) return f;
    v = static_cast<T>(x);
    return {};
  } else if constexpr (std::is_floating_point_v<T>) {
    double x;
    if (auto f = ReadFloat(it, std::is_same_v<T, float>, x)) return f;
    v = static_cast<T>(x);
    return {};
  } else if constexpr (std::is_same_v<T, Instant>) {
    int64_t ms;
    if (auto f = ReadMillis(it, ms)) return f;
    v = Instant::FromUnixMillis(ms);
    return {};
  } else if constexpr (std::is_enum_v<T>) {
    if constexpr (NamedEnum<T>) {
      if (fl & flags::kEnumText) {
        std::string name;
        if (auto f = ReadText(it, name)) return f;
        if (!EnumFromName(name, v)) return Reason("unknown value \"" + name + "\"");
        return {};
      }
    }
    std::underlying_type_t<T> x{};
    if (auto f = ReadValue(it, x, fl)) return f;
    v = static_cast<T>(x);
    return {};
  } else if constexpr (Record<T>) {
    if (bson_iter_type(it) != BSON_TYPE_DOCUMENT) {
      return Reason("cannot decode " + std::string(BsonTypeName(bson_iter_type(it))) +
                    " into a document");
    }
    bson_iter_t child;
    if (!bson_iter_recurse(it, &child)) return Reason("malformed document");
    v = T{};
    return ReadDocument(&child, v);
  } else if constexpr (IsList<T>::value || IsVector<T>::value) {
    if (bson_iter_type(it) != BSON_TYPE_ARRAY) {
      return Reason("cannot decode " + std::string(BsonTypeName(bson_iter_type(it))) +
                    " into a list");
    }
    bson_iter_t child;
    if (!bson_iter_recurse(it, &child)) return Reason("malformed array");
    T out{};
    if constexpr (IsList<T>::value) out = T::Empty();
    while (bson_iter_next(&child)) {
      typename T::value_type item{};
      if (auto f = ReadValue(&child, item, fl)) {
        v = std::move(out);  // the elements read before stay
        return Under(std::string_view(bson_iter_key(&child), bson_iter_key_len(&child)),
                     std::move(f));
      }
      out.push_back(std::move(item));
    }
    v = std::move(out);
    return {};
  } else if constexpr (std::is_same_v<T, Any>) {
    if (auto err = ReadAny(it, v)) return Reason(err.message());
    return {};
  }
}

// Hands the element at `it` to the field of `rec` stored under `key` (inline
// records included). Answers whether some field took it.
template <class R>
bool ReadKey(R& rec, std::string_view key, const bson_iter_t* it, Fail& fail) {
  bool taken = false;
  ForEachField<R>([&](auto idx) {
    constexpr const auto& f = CTL_RECORD_FIELD_AT(R, idx);
    using M = typename std::remove_cvref_t<decltype(f)>::Member;
    if constexpr (f.has(flags::kNotStored)) {
      return true;
    } else if constexpr (Record<M> && f.has(flags::kInlineBson)) {
      taken = ReadKey(rec.*(f.member), key, it, fail);
      return !taken;
    } else {
      if (f.bson_key() != key) return true;
      taken = true;
      fail = Under(key, ReadValue(it, rec.*(f.member), f.flags));
      return false;
    }
  });
  return taken;
}

template <class R>
Fail ReadDocument(bson_iter_t* it, R& rec) {
  while (bson_iter_next(it)) {
    std::string_view key(bson_iter_key(it), bson_iter_key_len(it));
    Fail fail;
    ReadKey(rec, key, it, fail);
    if (fail) return fail;
  }
  if (it->err_off != 0) return Reason("malformed document");
  return {};
}

// ---------------------------------------------------------------- JSON write

template <class R>
void JsonFields(const R& rec, nlohmann::ordered_json& obj);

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
    bool nil;
    if constexpr (IsList<T>::value) {
      nil = v.IsNil();
    } else {
      nil = v.empty();
    }
    if (nil) return J(nullptr);
    J arr = J::array();
    for (const auto& item : v) arr.push_back(JsonValue(item, fl));
    return arr;
  } else if constexpr (std::is_same_v<T, Any>) {
    return AnyToJson(v);
  }
}

template <class R>
void JsonFields(const R& rec, nlohmann::ordered_json& obj) {
  ForEachField<R>([&](auto idx) {
    constexpr const auto& f = CTL_RECORD_FIELD_AT(R, idx);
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

// ----------------------------------------------------------------- JSON read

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
// the failure; inside records and lists, the first failure of a part.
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
        fail = JsonSigned(kind, i, u, d, std::numeric_limits<T>::min(),
                          std::numeric_limits<T>::max(), x);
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

template <class J, class R>
Fail JsonReadFields(const J& obj, R& rec) {
  Fail first;
  ForEachField<R>([&](auto idx) {
    constexpr const auto& f = CTL_RECORD_FIELD_AT(R, idx);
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

template <class J, class R>
Error FromJsonImpl(const J& j, R& rec) {
  static_assert(Record<R>, "FromJson needs a record with a field table");
  static_assert(CheckTable<R>());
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

// ------------------------------------------------------------------ log text

template <class T>
void AppendValueText(std::string& out, const T& v, unsigned fl, bool plus) {
  if constexpr (!kSupported<T>) {
    out += lib_util::log::ValueText(v, plus);  // a field kept out of documents and JSON
  } else if constexpr (std::is_same_v<T, std::string>) {
    out += v;
  } else if constexpr (std::is_same_v<T, bool>) {
    out += v ? "true" : "false";
  } else if constexpr (kIsInt<T>) {
    out += std::to_string(v);
  } else if constexpr (std::is_same_v<T, float>) {
    out += DoubleText(ShortDouble(v));
  } else if constexpr (std::is_floating_point_v<T>) {
    out += DoubleText(v);
  } else if constexpr (std::is_same_v<T, Instant>) {
    out += LogText(v, plus);
  } else if constexpr (std::is_enum_v<T>) {
    if constexpr (NamedEnum<T>) {
      if (fl & flags::kEnumText) {
        std::string_view name = EnumName(v);
        if (!name.empty()) {
          out += name;
          return;
        }
      }
    }
    out += std::to_string(static_cast<std::underlying_type_t<T>>(v));
  } else if constexpr (Record<T>) {
    out += ToText(v, plus);
  } else if constexpr (IsList<T>::value || IsVector<T>::value) {
    out += '[';
    bool first = true;
    for (const auto& item : v) {
      if (!first) out += ' ';
      first = false;
      AppendValueText(out, item, fl, plus);
    }
    out += ']';
  } else if constexpr (std::is_same_v<T, Any>) {
    out += LogText(v, plus);
  }
}

}  // namespace detail

template <class R>
Error ToBson(const R& rec, bson_t* out) {
  static_assert(Record<R>, "ToBson needs a record with a field table");
  static_assert(detail::CheckTable<R>());
  if (detail::Fail f = detail::WriteFields(rec, out)) {
    return Error("error encoding key " + f->path + ": " + f->reason);
  }
  return {};
}

template <class R>
Error FromBson(const bson_t* doc, R& rec) {
  static_assert(Record<R>, "FromBson needs a record with a field table");
  static_assert(detail::CheckTable<R>());
  rec = R{};
  bson_iter_t it;
  if (!bson_iter_init(&it, doc)) return Error("cannot read a malformed document");
  if (detail::Fail f = detail::ReadDocument(&it, rec)) {
    if (f->path.empty()) return Error(f->reason);
    return Error("error decoding key " + f->path + ": " + f->reason);
  }
  return {};
}

template <class R>
nlohmann::ordered_json ToJson(const R& rec) {
  static_assert(Record<R>, "ToJson needs a record with a field table");
  static_assert(detail::CheckTable<R>());
  nlohmann::ordered_json obj = nlohmann::ordered_json::object();
  detail::JsonFields(rec, obj);
  return obj;
}

template <class R>
Error FromJson(const nlohmann::json& j, R& rec) {
  return detail::FromJsonImpl(j, rec);
}
template <class R>
Error FromJson(const nlohmann::ordered_json& j, R& rec) {
  return detail::FromJsonImpl(j, rec);
}

template <class R>
std::string ToText(const R& rec, bool plus) {
  static_assert(Record<R>, "ToText needs a record with a field table");
  static_assert(detail::CheckTable<R>());
  std::string out = "{";
  bool first = true;
  detail::ForEachField<R>([&](auto idx) {
    constexpr const auto& f = CTL_RECORD_FIELD_AT(R, idx);
    if (!first) out += ' ';
    first = false;
    if (plus) {
      out += f.name;
      out += ':';
    }
    const auto& v = rec.*(f.member);
    if ((f.flags & flags::kSecret) && !detail::IsEmpty(v)) {
      out += kSecretMask;
    } else {
      detail::AppendValueText(out, v, f.flags, plus);
    }
    return true;
  });
  return out + "}";
}

}  // namespace lib_util::record
