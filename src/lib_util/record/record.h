// Records: a struct declares its fields once, in document order, and one
// engine derives from that table the database document (BSON), the JSON form
// and the log text forms.
//
//   struct Alarm { std::string AckId; std::string Name; ... };
//   CTL_RECORD(Alarm,
//     CTL_FIELD(AckId, "", "ack_id", kOmitJsonEmpty),   // "" BSON key: "ackid"
//     CTL_FIELD(Name, "name", "name"),
//     ...);
//
// CTL_RECORD goes right after the struct, in the struct's namespace; it also
// gives the record its `LogText`, so the record prints in log lines.
//
// Element types in documents: text -> string; bool -> boolean; double/float ->
// double; Instant -> UTC datetime in milliseconds (finer parts dropped, the
// zero instant written like any other); int8/16/32 and uint8/16 -> int32;
// int64 -> int32 when it fits, else int64; uint32/64 -> int64 (above the
// int64 range the write fails); enums -> as their underlying integer, or their
// name with kEnumText; records -> nested document, or their keys in place with
// kInlineBson (nested records are written even with kOmitBsonEmpty); List /
// std::vector -> array, a never-filled List or an empty std::vector -> null;
// Any (any.h) -> the element type of what it holds.
// Omit-when-empty leaves out false, 0, "", the zero instant, an empty list and
// an Any holding nothing; in JSON it never leaves out an instant or a record.
//
// Instantiation: this header only declares the operations, so that code using
// records compiles none of the engine. Each record gets ONE line, in the .cpp
// of the header that declares it, after including the engine:
//   #include "lib_util/record/internal/codec.h"
//   template struct lib_util::record::Codec<entities::Alarm>;
// A record without its line still compiles wherever it is used, and the link
// then fails with an undefined reference naming it, e.g.
// `lib_util::record::Codec<entities::Alarm>::ToText(...)`. A file that
// encodes a record of its own (a test, a fuzz driver) includes internal/codec.h
// and needs no line.
//
// Tables are compile-time constants and every operation is stateless: safe
// from any thread on distinct values.
#pragma once

#include <concepts>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "lib_util/error.h"
#include "lib_util/record/internal/field_table.h"
#include "lib_util/record/list.h"
#include "lib_util/time/instant.h"

// <bson/bson.h>'s document type, declared here to keep users of records light;
// with libbson's alignment, so that a pointer to it is not taken for a less
// aligned one (internal/codec.h checks that the two agree).
struct _bson_t;
typedef struct _bson_t bson_t __attribute__((aligned(128)));

namespace lib_util::record {

// Flags of a field; combine with |.
namespace flags {
inline constexpr unsigned kNone = 0;
inline constexpr unsigned kInlineBson =
    1u << 0;  // record: its keys at the outer level of the document
inline constexpr unsigned kFlattenJson =
    1u << 1;  // record: its keys at the outer level of the JSON object
inline constexpr unsigned kInline = kInlineBson | kFlattenJson;
inline constexpr unsigned kOmitBsonEmpty = 1u << 2;  // left out of the document when empty
inline constexpr unsigned kOmitJsonEmpty = 1u << 3;  // left out of the JSON form when empty
inline constexpr unsigned kOmitEmpty = kOmitBsonEmpty | kOmitJsonEmpty;
inline constexpr unsigned kNotStored = 1u << 4;  // neither written to nor read from documents
inline constexpr unsigned kNoJson = 1u << 5;     // neither written to nor read from JSON
inline constexpr unsigned kSecret = 1u << 6;     // masked in log text
inline constexpr unsigned kEnumText = 1u << 7;   // enum stored as its name (see NamedEnum)
}  // namespace flags

// A type with a field table (declared by CTL_RECORD).
template <class T>
concept Record = requires {
  { IsCtlRecord(static_cast<const T*>(nullptr)) } -> std::same_as<bool>;
};

// Enums stored as text (flag kEnumText) name their values through a function
// found by argument-dependent lookup:
//   constexpr auto EnumNames(Color) { return std::array{std::pair{Color::Red,
//   std::string_view("red")}, ...}; }
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
  EnumNames(e);
};

// How secret fields show in log text.
inline constexpr std::string_view kSecretMask = "********";

// The operations on record R. Defined in internal/codec.h and instantiated
// once per record (see the top of this file); call them through the free
// functions below.
template <class R>
struct Codec {
  static_assert(Record<R>, "not a record: declare its fields with CTL_RECORD");

  // Appends the record's fields to `out` (an initialised bson_t) in table
  // order. Fails, with an error naming the key, for an unsigned value above
  // the int64 range or a document that cannot grow; `out` is then unspecified.
  static Error ToBson(const R& rec, bson_t* out);
  // Reads `doc` into `rec` (first reset to its zero value). Strict: a value of
  // a wrong element type stops reading with an error naming the key (dotted
  // for nested keys, e.g. "technical_error.hp"); fields read before it keep
  // their values. Unknown keys ("_id" among them) are ignored; missing keys
  // leave the field at zero; null reads as zero (a never-filled list).
  // Integer fields accept int32, int64, or a double without fraction when the
  // value fits the field's range; float fields accept any of the three.
  static Error FromBson(const bson_t* doc, R& rec);
  // The JSON form: JSON keys in table order, flattened records in place,
  // instants as RFC 3339 text ("Z", fractional digits only as needed).
  static nlohmann::ordered_json ToJson(const R& rec);
  // Reads a JSON object into `rec` (first reset to its zero value). Lenient:
  // a value of a wrong type leaves that one field zero and reading goes on;
  // the first such error (naming the key) is answered. null leaves a field as
  // it is; unknown keys are ignored. A JSON value that is not an object (nor
  // null) is an error.
  static Error FromJson(const nlohmann::json& j, R& rec);
  static Error FromJson(const nlohmann::ordered_json& j, R& rec);
  // Log text: "{v1 v2 ...}", with plus "{Name:v1 Id:v2 ...}"; nested and
  // inline records as "{...}", lists "[a b]", instants as LogText(Instant);
  // secret fields are shown as kSecretMask (an empty secret as empty text).
  static std::string ToText(const R& rec, bool plus);
};

template <class R>
Error ToBson(const R& rec, bson_t* out) {
  return Codec<R>::ToBson(rec, out);
}
template <class R>
Error FromBson(const bson_t* doc, R& rec) {
  return Codec<R>::FromBson(doc, rec);
}
// An nlohmann::ordered_json: a caller that uses it includes <nlohmann/json.hpp>.
template <class R>
auto ToJson(const R& rec) {
  return Codec<R>::ToJson(rec);
}
template <class R>
Error FromJson(const nlohmann::json& j, R& rec) {
  return Codec<R>::FromJson(j, rec);
}
template <class R>
Error FromJson(const nlohmann::ordered_json& j, R& rec) {
  return Codec<R>::FromJson(j, rec);
}
template <class R>
std::string ToText(const R& rec, bool plus) {
  return Codec<R>::ToText(rec, plus);
}

}  // namespace lib_util::record

// Declares the field table of `Type` and its log text form. Use in the
// namespace of `Type`, after its definition; each argument is a CTL_FIELD.
// Both functions are templates of the one type `Type` (so a type derived from
// a record is no record), and the table is built only where the engine reads
// it, not in every file that includes the record.
#define CTL_RECORD(Type, ...)                                  \
  template <std::same_as<Type> Self>                           \
  constexpr bool IsCtlRecord(const Self*) {                    \
    return true;                                               \
  }                                                            \
  template <std::same_as<Type> Self>                           \
  constexpr auto RecordFields(const Self*) {                   \
    using namespace ::lib_util::record::flags;                 \
    return std::make_tuple(__VA_ARGS__);                       \
  }                                                            \
  inline std::string LogText(const Type& rec, bool plus) {     \
    return ::lib_util::record::Codec<Type>::ToText(rec, plus); \
  }                                                            \
  static_assert(true, "")

// One field: member name, BSON key ("" = name in lower case), JSON key
// ("" = name as spelled), then optional flags (kOmitEmpty | kSecret ...).
#define CTL_FIELD(member, bson, json, ...) \
  ::lib_util::record::MakeField(&Self::member, #member, bson, json __VA_OPT__(, ) __VA_ARGS__)
