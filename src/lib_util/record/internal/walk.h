// What the engine's parts share: which C++ types a field may have, the walk
// over a record's table, and the "empty" and enum-name rules. Every part of
// the engine (bson_write.h ... log_text.h) builds on this.
#pragma once

#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "lib_util/record/any.h"
#include "lib_util/record/list.h"
#include "lib_util/record/record.h"
#include "lib_util/time/instant.h"

namespace lib_util::record::detail {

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

// The types the engine encodes; a field of another type must be kept out of
// both documents and JSON (kNotStored | kNoJson) and prints through its own
// LogText.
template <class T>
inline constexpr bool kSupported =
    std::is_same_v<T, std::string> || std::is_same_v<T, bool> || kIsInt<T> ||
    std::is_floating_point_v<T> || std::is_same_v<T, Instant> || std::is_enum_v<T> || Record<T> ||
    std::is_same_v<T, Any> || IsList<T>::value || IsVector<T>::value;

// The element type of a list, else the type itself.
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

template <class R>
inline constexpr std::size_t kFieldCount =
    std::tuple_size_v<std::remove_cvref_t<decltype(kFields<R>)>>;

// Calls fn(std::integral_constant<size_t, I>) for each field index of R in
// order while fn answers true. The index is a type, so the field is a constant
// expression and its flags choose code at compile time:
//   constexpr const auto& f = FieldAt<R>(idx);
//   if constexpr (f.has(flags::kNotStored)) ...
template <class R, class Fn>
constexpr bool ForEachField(Fn&& fn) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return (fn(std::integral_constant<std::size_t, I>{}) && ...);
  }
  (std::make_index_sequence<kFieldCount<R>>{});
}

// The field of R at the index ForEachField passes.
template <class R, std::size_t I>
constexpr const auto& FieldAt(std::integral_constant<std::size_t, I>) {
  return std::get<I>(kFields<R>);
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

// Whether a list is written as null (in documents and JSON): a never-filled
// List, or an empty std::vector.
template <class T>
bool ListIsNull(const T& v) {
  if constexpr (IsList<T>::value) {
    return v.IsNil();
  } else {
    return v.empty();
  }
}

// Empty in the sense of omit-when-empty and of secrets: false, 0, "", the
// zero instant, an empty list, an Any holding nothing. Records never are.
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
    return false;
  }
}

}  // namespace lib_util::record::detail
