// Reading a BSON document into a record, strictly: each element goes to the
// field stored under its key (inline records included), unknown keys are
// skipped, and the first element of a wrong type stops reading with a failure
// naming its key path; fields read before it keep their values.
#pragma once

#include <bson/bson.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "lib_util/record/internal/codec_support.h"
#include "lib_util/record/internal/table_checks.h"
#include "lib_util/record/internal/walk.h"

namespace lib_util::record::detail {

template <class R>
Fail ReadDocument(bson_iter_t* it, R& rec);

// Reads the element at `it` into a field's value `v` (flags `fl`); null
// reads as zero.
template <class T>
Fail ReadValue(const bson_iter_t* it, T& v, unsigned fl) {
  static_assert(kSupported<T>, "type not supported by the record engine");
  if (IsNull(it)) {
    v = T{};
    return {};
  }
  // Text and doubles, most of a document, are read here in place (a call per
  // element into codec_support.cpp cost a sixth of a measurement's decode);
  // the other types and every failure there.
  if constexpr (std::is_same_v<T, std::string>) {
    if (TypeOf(it) == BSON_TYPE_UTF8) {
      size_t len = 0;
      const char* text = bson_iter_utf8_unsafe(it, &len);
      v.assign(text, len);
      return {};
    }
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
    if (std::is_same_v<T, double> && TypeOf(it) == BSON_TYPE_DOUBLE) {
      v = static_cast<T>(bson_iter_double_unsafe(it));
      return {};
    }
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

// The fields a document's keys go to, flattened: inline records contribute
// their own fields in place, in table order. Each slot reads one element into
// its field; `first` tells whether no earlier slot has the same key (an inline
// record may repeat a key of its parent: the first in table order takes it).
template <class R>
struct Slot {
  std::string_view key;
  Fail (*read)(R&, const bson_iter_t*);
  bool first;
};

template <class R>
constexpr std::size_t SlotCount() {
  std::size_t n = 0;
  ForEachField<R>([&](auto idx) {
    constexpr const auto& f = FieldAt<R>(idx);
    using M = typename std::remove_cvref_t<decltype(f)>::Member;
    if constexpr (f.has(flags::kNotStored)) {
    } else if constexpr (Record<M> && f.has(flags::kInlineBson)) {
      n += SlotCount<M>();
    } else {
      ++n;
    }
    return true;
  });
  return n;
}

template <class R>
constexpr auto MakeSlots();

template <class R>
inline constexpr auto kSlots = MakeSlots<R>();

// Reads the element into the field at index I of R's table.
template <class R, std::size_t I>
Fail ReadSlot(R& rec, const bson_iter_t* it) {
  constexpr const auto& f = std::get<I>(kFields<R>);
  if (Fail fail = ReadValue(it, rec.*(f.member), f.flags))
    return Under(f.bson_key(), std::move(fail));
  return {};
}

// Reads the element into slot J of the inline record at index I of R's table.
template <class R, std::size_t I, std::size_t J>
Fail ReadInlineSlot(R& rec, const bson_iter_t* it) {
  constexpr const auto& f = std::get<I>(kFields<R>);
  using M = typename std::remove_cvref_t<decltype(f)>::Member;
  return kSlots<M>[J].read(rec.*(f.member), it);
}

template <class R>
constexpr auto MakeSlots() {
  std::array<Slot<R>, SlotCount<R>()> out{};
  std::size_t n = 0;
  ForEachField<R>([&](auto idx) {
    constexpr std::size_t I = decltype(idx)::value;
    constexpr const auto& f = FieldAt<R>(idx);
    using M = typename std::remove_cvref_t<decltype(f)>::Member;
    if constexpr (f.has(flags::kNotStored)) {
    } else if constexpr (Record<M> && f.has(flags::kInlineBson)) {
      [&]<std::size_t... J>(std::index_sequence<J...>) {
        ((out[n++] = Slot<R>{kSlots<M>[J].key, &ReadInlineSlot<R, I, J>, true}), ...);
      }
      (std::make_index_sequence<SlotCount<M>()>{});
    } else {
      out[n++] = Slot<R>{f.bson_key(), &ReadSlot<R, I>, true};
    }
    return true;
  });
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (out[j].key == out[i].key) out[i].first = false;
    }
  }
  return out;
}

// The index of the first slot from `from` on with `key`; `to` when none.
template <class R>
std::size_t FindSlot(std::string_view key, std::size_t from, std::size_t to) {
  constexpr const auto& slots = kSlots<R>;
  for (std::size_t i = from; i < to; ++i) {
    const std::string_view k = slots[i].key;
    if (k.size() == key.size() && k[0] == key[0] && k == key) return i;
  }
  return to;
}

// Reads the rest of the document `it` walks into `rec`. Documents are mostly
// written in table order, some keys left out: a key is looked for from the
// slot after the last one read on, then before it. A key held by more than
// one slot goes to the first of them.
template <class R>
Fail ReadDocument(bson_iter_t* it, R& rec) {
  constexpr const auto& slots = kSlots<R>;
  constexpr std::size_t n = slots.size();
  std::size_t next = 0;
  while (bson_iter_next(it)) {
    if constexpr (n > 0) {
      std::string_view key(bson_iter_key(it), bson_iter_key_len(it));
      if (key.empty()) continue;  // no field has an empty key
      std::size_t at = FindSlot<R>(key, next, n);
      if (at == n) {
        at = FindSlot<R>(key, 0, next);
        if (at == next) continue;  // a key no field has
      } else if (!slots[at].first) {
        at = FindSlot<R>(key, 0, at);  // an earlier slot has it
      }
      if (Fail fail = slots[at].read(rec, it)) return fail;
      next = at + 1;
    }
  }
  if (it->err_off != 0) return Reason("malformed document");
  return {};
}

}  // namespace lib_util::record::detail

namespace lib_util::record {

template <class R>
Error Codec<R>::FromBson(const bson_t* doc, R& rec) {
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

}  // namespace lib_util::record
