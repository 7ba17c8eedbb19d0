// The log text forms of a record: "{v1 v2 ...}", and with plus
// "{Name:v1 Id:v2 ...}". Every field prints, stored or not; secret fields
// that are not empty print as kSecretMask; a field of a type the engine does
// not encode prints through its own LogText (lib_util/log/value_text.h).
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "lib_util/log/value_text.h"
#include "lib_util/record/internal/codec_support.h"
#include "lib_util/record/internal/table_checks.h"
#include "lib_util/record/internal/walk.h"

namespace lib_util::record::detail {

template <class R>
void AppendRecordText(std::string& out, const R& rec, bool plus);

// Appends the text of one field's value `v` (flags `fl`) to `out`.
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
    AppendRecordText(out, v, plus);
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

// Appends the text of a record to `out`: nested records and lists go into
// the one string.
template <class R>
void AppendRecordText(std::string& out, const R& rec, bool plus) {
  out += '{';
  bool first = true;
  ForEachField<R>([&](auto idx) {
    constexpr const auto& f = FieldAt<R>(idx);
    if (!first) out += ' ';
    first = false;
    if (plus) {
      out += f.name;
      out += ':';
    }
    const auto& v = rec.*(f.member);
    if ((f.flags & flags::kSecret) && !IsEmpty(v)) {
      out += kSecretMask;
    } else {
      AppendValueText(out, v, f.flags, plus);
    }
    return true;
  });
  out += '}';
}

}  // namespace lib_util::record::detail

namespace lib_util::record {

template <class R>
std::string Codec<R>::ToText(const R& rec, bool plus) {
  static_assert(detail::CheckTable<R>());
  std::string out;
  detail::AppendRecordText(out, rec, plus);
  return out;
}

}  // namespace lib_util::record
