// Field tables: how a record declares its fields once, in document order.
//
//   struct Alarm { std::string AckId; std::string Name; ... };
//   CTL_RECORD(Alarm,
//     CTL_FIELD(AckId, "", "ack_id", kOmitJsonEmpty),   // "" BSON key: "ackid"
//     CTL_FIELD(Name, "name", "name"),
//     ...)
//
// CTL_RECORD goes right after the struct, in the struct's namespace. It defines
// the table (found by argument-dependent lookup) and the record's `LogText`, so
// the record prints in log lines. Tables are compile-time constants; reading
// them is safe from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace lib_util::record {

// Flags of a field; combine with |.
namespace flags {
inline constexpr unsigned kNone = 0;
inline constexpr unsigned kInlineBson = 1u << 0;   // record: its keys at the outer level of the document
inline constexpr unsigned kFlattenJson = 1u << 1;  // record: its keys at the outer level of the JSON object
inline constexpr unsigned kInline = kInlineBson | kFlattenJson;
inline constexpr unsigned kOmitBsonEmpty = 1u << 2;  // left out of the document when empty
inline constexpr unsigned kOmitJsonEmpty = 1u << 3;  // left out of the JSON form when empty
inline constexpr unsigned kOmitEmpty = kOmitBsonEmpty | kOmitJsonEmpty;
inline constexpr unsigned kNotStored = 1u << 4;  // neither written to nor read from documents
inline constexpr unsigned kNoJson = 1u << 5;     // neither written to nor read from JSON
inline constexpr unsigned kSecret = 1u << 6;     // masked in log text
inline constexpr unsigned kEnumText = 1u << 7;   // enum stored as its name (see EnumNames below)
}  // namespace flags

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

template <class R, class M>
constexpr Field<R, M> MakeField(M R::*member, std::string_view name, std::string_view bson,
                                std::string_view json, unsigned field_flags = flags::kNone) {
  Field<R, M> f{member, name, bson, json, field_flags};
  if (name.size() >= Field<R, M>::kMaxName) throw "field name too long";
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    f.lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  f.lower_len = name.size();
  return f;
}

// A type with a field table.
template <class T>
concept Record = requires { RecordFields(static_cast<const T*>(nullptr)); };

// The table of record R: a tuple of Field.
template <Record R>
inline constexpr auto kFields = RecordFields(static_cast<const R*>(nullptr));

// Enums stored as text (flag kEnumText) name their values through a function
// found by argument-dependent lookup:
//   constexpr auto EnumNames(Color) { return std::array{std::pair{Color::Red, std::string_view("red")}, ...}; }
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) { EnumNames(e); };

template <class R>
std::string ToText(const R& rec, bool plus);

}  // namespace lib_util::record

// Declares the field table of `Type` and its log text form. Use in the
// namespace of `Type`, after its definition; each argument is a CTL_FIELD.
#define CTL_RECORD(Type, ...)                                               \
  constexpr auto RecordFields(const Type*) {                                \
    using Self = Type;                                                      \
    using namespace ::lib_util::record::flags;                              \
    return std::make_tuple(__VA_ARGS__);                                    \
  }                                                                         \
  inline std::string LogText(const Type& rec, bool plus) {                  \
    return ::lib_util::record::ToText(rec, plus);                           \
  }                                                                         \
  static_assert(true, "")

// One field: member name, BSON key ("" = name in lower case), JSON key
// ("" = name as spelled), then optional flags (kOmitEmpty | kSecret ...).
#define CTL_FIELD(member, bson, json, ...) \
  ::lib_util::record::MakeField(&Self::member, #member, bson, json __VA_OPT__(, ) __VA_ARGS__)
