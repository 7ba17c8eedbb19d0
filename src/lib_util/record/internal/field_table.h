// The field table behind CTL_RECORD / CTL_FIELD (record.h): one Field per
// member, held in a tuple that is a compile-time constant, so the engine's
// walk over it (walk.h) picks each field's code by its flags at compile time.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>

namespace lib_util::record {

// One line of a table: member, field name, BSON key, JSON key, flags.
// An empty BSON key means the field name in lower case; an empty JSON key the
// field name as spelled.
template <class R, class M>
struct Field {
  using Record = R;
  using Member = M;
  static constexpr std::size_t kMaxName = 64;

  M R::*member;
  std::string_view name;
  std::string_view bson;
  std::string_view json;
  unsigned flags;
  std::array<char, kMaxName> lower{};  // name in lower case
  std::size_t lower_len = 0;

  constexpr std::string_view bson_key() const {
    return bson.empty() ? std::string_view(lower.data(), lower_len) : bson;
  }
  constexpr std::string_view json_key() const { return json.empty() ? name : json; }
  constexpr bool has(unsigned f) const { return (flags & f) == f; }
};

// The lower-case BSON key is computed here, once, at compile time.
template <class R, class M>
constexpr Field<R, M> MakeField(M R::*member,
                                std::string_view name,
                                std::string_view bson,
                                std::string_view json,
                                unsigned field_flags = 0) {
  Field<R, M> f{member, name, bson, json, field_flags};
  if (name.size() >= Field<R, M>::kMaxName) throw "field name too long";
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    f.lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  f.lower_len = name.size();
  return f;
}

// The table of record R: a tuple of Field, found through the RecordFields
// function that CTL_RECORD defines beside the record.
template <class R>
inline constexpr auto kFields = RecordFields(static_cast<const R*>(nullptr));

}  // namespace lib_util::record
