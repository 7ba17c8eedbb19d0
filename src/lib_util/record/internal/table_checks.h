// Compile-time checks of a record's table, run by every operation of Codec<R>
// (a static_assert each), so a table that the engine would encode wrongly
// does not compile: flags on fields they do not fit, fields of types the
// engine does not encode, two fields under one key.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>

#include "lib_util/record/internal/walk.h"

namespace lib_util::record::detail {

// Whether the keys written at this level of the document (json=false) or of
// the JSON object (json=true) are distinct. Inline/flattened records and
// skipped fields are left aside.
template <class R>
constexpr bool UniqueKeys(bool json) {
  std::array<std::string_view, kFieldCount<R>> keys{};
  std::size_t k = 0;
  ForEachField<R>([&](auto idx) {
    constexpr const auto& f = FieldAt<R>(idx);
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

template <class R>
constexpr bool CheckTable() {
  ForEachField<R>([](auto idx) {
    constexpr const auto& f = FieldAt<R>(idx);
    using M = typename std::remove_cvref_t<decltype(f)>::Member;
    static_assert(Record<M> || (!f.has(flags::kInlineBson) && !f.has(flags::kFlattenJson)),
                  "kInline / kInlineBson / kFlattenJson on a field that is not a record");
    static_assert(!f.has(flags::kEnumText) || NamedEnum<typename ElementOf<M>::type>,
                  "kEnumText on a field that is not an enum with EnumNames");
    static_assert(f.has(flags::kNotStored) || kSupported<M>,
                  "stored field of a type the record engine does not encode");
    static_assert(f.has(flags::kNoJson) || kSupported<M>,
                  "JSON field of a type the record engine does not encode");
    using E = typename ElementOf<M>::type;
    if constexpr (Record<E>) static_assert(CheckTable<E>());  // nested records too
    return true;
  });
  static_assert(UniqueKeys<R>(false), "two fields of the record share a BSON key");
  static_assert(UniqueKeys<R>(true), "two fields of the record share a JSON key");
  return true;
}

}  // namespace lib_util::record::detail
