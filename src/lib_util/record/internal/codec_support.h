// Element-level conversions shared by every record (the non-template part of
// the engine): one BSON or JSON element to or from one C++ value.
#pragma once

#include <bson/bson.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lib_util::record::detail {

// A failed read or write: the key path ("a.b.0") and what went wrong.
struct Failure {
  std::string path;
  std::string reason;
};
using Fail = std::optional<Failure>;

// Prefixes `key` to the path of a failure from inside the value under `key`.
Fail Under(std::string_view key, Fail f);
inline Fail Reason(std::string reason) { return Failure{{}, std::move(reason)}; }

// Name of a BSON element type in error texts ("string", "int32", ...).
std::string_view BsonTypeName(bson_type_t t);

// Writing. Each answers a failure when libbson refuses the element: a key
// holding a NUL byte, or a document that cannot grow.
Fail AppendText(bson_t* b, std::string_view key, std::string_view v);
Fail AppendBool(bson_t* b, std::string_view key, bool v);
// As a 32-bit integer when it fits, else as a 64-bit integer.
Fail AppendSigned(bson_t* b, std::string_view key, int64_t v, bool force64);
// As a 64-bit integer, or a failure above the signed 64-bit range.
Fail AppendUnsigned(bson_t* b, std::string_view key, uint64_t v, bool force64);
Fail AppendDouble(bson_t* b, std::string_view key, double v);
Fail AppendMillis(bson_t* b, std::string_view key, int64_t ms);
Fail AppendNull(bson_t* b, std::string_view key);
Fail BeginChild(bson_t* b, std::string_view key, bool array, bson_t* child);
Fail EndChild(bson_t* b, bson_t* child);

// Reading the element at `it`; a failure's reason names the element type.
// Integers: int32, int64, or a double without fraction, within [lo, hi].
Fail ReadSigned(const bson_iter_t* it, int64_t lo, int64_t hi, int64_t& out);
Fail ReadUnsigned(const bson_iter_t* it, uint64_t hi, uint64_t& out);
// Floats: int32, int64 or double; `single` refuses finite values outside float.
Fail ReadFloat(const bson_iter_t* it, bool single, double& out);
Fail ReadText(const bson_iter_t* it, std::string& out);
Fail ReadBool(const bson_iter_t* it, bool& out);
Fail ReadMillis(const bson_iter_t* it, int64_t& out);
// The type of the element at `it`, read in place: what bson_iter_type
// answers, without a call into libbson for every element.
inline bson_type_t TypeOf(const bson_iter_t* it) {
  return static_cast<bson_type_t>(it->raw[it->type]);
}

inline bool IsNull(const bson_iter_t* it) {
  bson_type_t t = TypeOf(it);
  return t == BSON_TYPE_NULL || t == BSON_TYPE_UNDEFINED;
}

// Numbers from JSON: integers accept whole numbers (and floats without
// fraction) within range.
enum class JsonNum { kSigned, kUnsigned, kFloat, kOther };
Fail JsonSigned(
    JsonNum kind, int64_t i, uint64_t u, double d, int64_t lo, int64_t hi, int64_t& out);
Fail JsonUnsigned(JsonNum kind, int64_t i, uint64_t u, double d, uint64_t hi, uint64_t& out);

// A float as the double with the float's shortest decimal form (0.1f -> 0.1).
double ShortDouble(float f);

// Log text of floating values.
std::string DoubleText(double v);

}  // namespace lib_util::record::detail
