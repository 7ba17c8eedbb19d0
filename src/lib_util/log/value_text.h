// The default text form of values in log lines and formatted messages.
//
//   text                  as is
//   bool                  "true" / "false"
//   whole numbers         decimal
//   floating point        shortest form that reads back; exponent form when the
//                         decimal exponent is below -4 or at least 6 ("1e+06")
//   lists                 "[a b c]"
//   optional              its value, or "<nil>"
//   anything else         a free function `LogText(const T&, bool plus)` found by
//                         argument-dependent lookup (records: "{v1 v2}", and with
//                         plus "{Name:v1 Id:v2}"; errors: the message or "<nil>")
#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace lib_util::log {

std::string FloatText(double v);

template <class T>
struct IsTextType : std::bool_constant<std::is_convertible_v<const T&, std::string_view> &&
                                       !std::is_same_v<std::decay_t<T>, std::nullptr_t>> {};

template <class T>
concept HasLogText = requires(const T& v) {
  { LogText(v, true) } -> std::convertible_to<std::string>;
};

template <class T>
std::string ValueText(const T& v, bool plus = false);

namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsMap : std::false_type {};
template <class K, class V, class C, class A>
struct IsMap<std::map<K, V, C, A>> : std::true_type {};
}  // namespace detail

template <class T>
std::string ValueText(const T& v, bool plus) {
  using D = std::decay_t<T>;
  if constexpr (IsTextType<D>::value) {
    return std::string(std::string_view(v));
  } else if constexpr (std::is_same_v<D, bool>) {
    return v ? "true" : "false";
  } else if constexpr (std::is_same_v<D, char>) {
    return std::to_string(static_cast<int>(v));
  } else if constexpr (std::is_integral_v<D>) {
    return std::to_string(v);
  } else if constexpr (std::is_enum_v<D> && !HasLogText<D>) {
    return std::to_string(static_cast<std::underlying_type_t<D>>(v));
  } else if constexpr (std::is_floating_point_v<D>) {
    return FloatText(static_cast<double>(v));
  } else if constexpr (detail::IsVector<D>::value) {
    std::string out = "[";
    bool first = true;
    for (const auto& item : v) {
      if (!first) out += ' ';
      first = false;
      out += ValueText(item, plus);
    }
    return out + "]";
  } else if constexpr (detail::IsMap<D>::value) {
    std::string out = "map[";
    bool first = true;
    for (const auto& [k, item] : v) {
      if (!first) out += ' ';
      first = false;
      out += ValueText(k, plus) + ":" + ValueText(item, plus);
    }
    return out + "]";
  } else if constexpr (detail::IsOptional<D>::value) {
    return v ? ValueText(*v, plus) : std::string("<nil>");
  } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
    return "<nil>";
  } else {
    static_assert(HasLogText<D>, "no LogText(const T&, bool) for this type");
    return LogText(v, plus);
  }
}

}  // namespace lib_util::log
