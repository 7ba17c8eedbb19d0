/*
 * Converts single values between C++ and BSON elements, and checks JSON numbers against integer
 * ranges, for the record templates that walk the fields. On the write side an append function
 * turns a refusal by libbson into a failure with a reason; on the read side a function switches on
 * the element's type, checks the value and only then assigns `out`, so a failed read leaves the
 * caller's variable as it was. Failures start at the value and gain their key path through `Under`
 * as the recursion returns. No state is kept between calls; a nested document or array needs
 * `BeginChild` and `EndChild` in pairs.
 */
#include "lib_util/record/internal/codec_support.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "lib_util/log/value_text.h"

namespace lib_util::record::detail {
namespace {

// The cast is exact only for a key that passed `Fits`, so callers test that first and rely on `||`
// or an early return to skip the append.
int KeyLen(std::string_view key) { return static_cast<int>(key.size()); }

// libbson takes lengths as int (a negative one means "measure with strlen").
bool Fits(std::string_view s) { return s.size() <= static_cast<size_t>(INT_MAX); }

Fail TooLarge() { return Reason("document too large"); }

// Why libbson refused to append under `key`.
Fail Refused(std::string_view key) {
  // libbson reports a refusal only as false, so the cause is worked out afterwards: BSON keys end
  // at a NUL, which rules one out inside a key; otherwise size is taken as the cause.
  if (std::memchr(key.data(), '\0', key.size()) != nullptr) {
    return Reason("a key must not hold a NUL byte");
  }
  return TooLarge();
}

std::string Mismatch(const bson_iter_t* it, std::string_view want) {
  return "cannot decode " + std::string(BsonTypeName(bson_iter_type(it))) + " into " +
         std::string(want);
}

// 2^63 and 2^64 as doubles: the first values outside int64 / uint64.
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo64 = 18446744073709551616.0;

}  // namespace

// Called once per level while a failure travels outward, so keys are put in front: a failure at
// element 2 of list `items` inside `order` grows from "2" to "items.2" to "order.items.2". A
// success passes through untouched.
Fail Under(std::string_view key, Fail f) {
  if (!f) return f;
  f->path = f->path.empty() ? std::string(key) : std::string(key) + "." + f->path;
  return f;
}

std::string_view BsonTypeName(bson_type_t t) {
  switch (t) {
    case BSON_TYPE_DOUBLE:
      return "double";
    case BSON_TYPE_UTF8:
      return "string";
    case BSON_TYPE_DOCUMENT:
      return "embedded document";
    case BSON_TYPE_ARRAY:
      return "array";
    case BSON_TYPE_BINARY:
      return "binary";
    case BSON_TYPE_UNDEFINED:
      return "undefined";
    case BSON_TYPE_OID:
      return "objectID";
    case BSON_TYPE_BOOL:
      return "boolean";
    case BSON_TYPE_DATE_TIME:
      return "UTC datetime";
    case BSON_TYPE_NULL:
      return "null";
    case BSON_TYPE_REGEX:
      return "regex";
    case BSON_TYPE_DBPOINTER:
      return "dbPointer";
    case BSON_TYPE_CODE:
      return "javascript";
    case BSON_TYPE_SYMBOL:
      return "symbol";
    case BSON_TYPE_CODEWSCOPE:
      return "code with scope";
    case BSON_TYPE_INT32:
      return "int32";
    case BSON_TYPE_TIMESTAMP:
      return "timestamp";
    case BSON_TYPE_INT64:
      return "int64";
    case BSON_TYPE_DECIMAL128:
      return "decimal128";
    case BSON_TYPE_MAXKEY:
      return "max key";
    case BSON_TYPE_MINKEY:
      return "min key";
    default:
      return "unknown type";
  }
}

// `Fits` must come before the append in this chain: a length above INT_MAX could turn negative in
// the cast, and libbson would then measure with strlen. The explicit length also keeps NUL bytes
// inside the value.
Fail AppendText(bson_t* b, std::string_view key, std::string_view v) {
  if (!Fits(key) || !Fits(v) ||
      !bson_append_utf8(b, key.data(), KeyLen(key), v.data(), static_cast<int>(v.size())))
    return Refused(key);
  return {};
}

Fail AppendBool(bson_t* b, std::string_view key, bool v) {
  if (!Fits(key) || !bson_append_bool(b, key.data(), KeyLen(key), v)) return Refused(key);
  return {};
}

// Without `force64` the value picks the element type: 5 is stored as int32, 3000000000 as int64.
// With it, 5 is an int64 too, so the stored type doesn't vary with the value.
Fail AppendSigned(bson_t* b, std::string_view key, int64_t v, bool force64) {
  if (!Fits(key)) return Refused(key);
  bool ok;
  if (!force64 && v >= std::numeric_limits<int32_t>::min() &&
      v <= std::numeric_limits<int32_t>::max()) {
    ok = bson_append_int32(b, key.data(), KeyLen(key), static_cast<int32_t>(v));
  } else {
    ok = bson_append_int64(b, key.data(), KeyLen(key), v);
  }
  return ok ? Fail{} : Refused(key);
}

Fail AppendUnsigned(bson_t* b, std::string_view key, uint64_t v, bool force64) {
  // BSON integers are signed, so 9223372036854775807 is the largest value that can be stored. The
  // test must precede the cast below, which would turn 9223372036854775808 into a negative number.
  if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    return Reason(std::to_string(v) + " overflows int64");
  }
  return AppendSigned(b, key, static_cast<int64_t>(v), force64);
}

Fail AppendDouble(bson_t* b, std::string_view key, double v) {
  if (!Fits(key) || !bson_append_double(b, key.data(), KeyLen(key), v)) return Refused(key);
  return {};
}

Fail AppendMillis(bson_t* b, std::string_view key, int64_t ms) {
  if (!Fits(key) || !bson_append_date_time(b, key.data(), KeyLen(key), ms)) return Refused(key);
  return {};
}

Fail AppendNull(bson_t* b, std::string_view key) {
  if (!Fits(key) || !bson_append_null(b, key.data(), KeyLen(key))) return Refused(key);
  return {};
}

// On success `b` must not be appended to until `EndChild` closes `child`. The writer therefore
// calls `EndChild` even when filling the child failed.
Fail BeginChild(bson_t* b, std::string_view key, bool array, bson_t* child) {
  if (!Fits(key)) return Refused(key);
  bool ok = array ? bson_append_array_begin(b, key.data(), KeyLen(key), child)
                  : bson_append_document_begin(b, key.data(), KeyLen(key), child);
  return ok ? Fail{} : Refused(key);
}

Fail EndChild(bson_t* b, bson_t* child) {
  // Ending an array or a document is the same operation.
  if (!bson_append_document_end(b, child)) return TooLarge();
  return {};
}

Fail ReadSigned(const bson_iter_t* it, int64_t lo, int64_t hi, int64_t& out) {
  int64_t v;
  switch (bson_iter_type(it)) {
    case BSON_TYPE_INT32:
      v = bson_iter_int32(it);
      break;
    case BSON_TYPE_INT64:
      v = bson_iter_int64(it);
      break;
    case BSON_TYPE_DOUBLE: {
      double d = bson_iter_double(it);
      // The finite test is needed as well as the truncation test, since infinity equals its own
      // truncation. 3.0 is accepted as 3, while 3.5 is refused rather than rounded.
      if (!std::isfinite(d) || std::trunc(d) != d) {
        return Reason("cannot decode double " + DoubleText(d) + " into an integer");
      }
      // Casting a double outside int64 is undefined behaviour, so this comes first. The bounds
      // differ because -2^63 is a valid int64 and 2^63 is not.
      if (d < -kTwo63 || d >= kTwo63) {
        return Reason("double " + DoubleText(d) + " overflows the field's range");
      }
      v = static_cast<int64_t>(d);
      break;
    }
    default:
      return Reason(Mismatch(it, "an integer"));
  }
  // Narrows to the field's own type: 300 is a valid int64 but fails for an int8_t field, where
  // `hi` is 127.
  if (v < lo || v > hi) return Reason(std::to_string(v) + " overflows the field's range");
  out = v;
  return {};
}

Fail ReadUnsigned(const bson_iter_t* it, uint64_t hi, uint64_t& out) {
  uint64_t v;
  switch (bson_iter_type(it)) {
    case BSON_TYPE_INT32:
    case BSON_TYPE_INT64: {
      int64_t s = bson_iter_as_int64(it);
      // Tested before the cast, which would turn -1 into 18446744073709551615 and let it pass the
      // `hi` check of a uint64_t field.
      if (s < 0) return Reason(std::to_string(s) + " overflows the field's range");
      v = static_cast<uint64_t>(s);
      break;
    }
    case BSON_TYPE_DOUBLE: {
      double d = bson_iter_double(it);
      if (!std::isfinite(d) || std::trunc(d) != d) {
        return Reason("cannot decode double " + DoubleText(d) + " into an integer");
      }
      if (d < 0 || d >= kTwo64) {
        return Reason("double " + DoubleText(d) + " overflows the field's range");
      }
      v = static_cast<uint64_t>(d);
      break;
    }
    default:
      return Reason(Mismatch(it, "an integer"));
  }
  if (v > hi) return Reason(std::to_string(v) + " overflows the field's range");
  out = v;
  return {};
}

Fail ReadFloat(const bson_iter_t* it, bool single, double& out) {
  double v;
  switch (bson_iter_type(it)) {
    case BSON_TYPE_INT32:
      v = bson_iter_int32(it);
      break;
    case BSON_TYPE_INT64:
      // Integers beyond 2^53 in magnitude may be rounded to the nearest double here, without a
      // failure.
      v = static_cast<double>(bson_iter_int64(it));
      break;
    case BSON_TYPE_DOUBLE:
      v = bson_iter_double(it);
      break;
    default:
      return Reason(Mismatch(it, "a float"));
  }
  // Only finite values can overflow: 1e39 is refused for a float field, while infinity and NaN
  // pass through because float can hold them.
  if (single && std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max()) {
    return Reason(DoubleText(v) + " overflows float32");
  }
  out = v;
  return {};
}

Fail ReadText(const bson_iter_t* it, std::string& out) {
  if (bson_iter_type(it) != BSON_TYPE_UTF8) return Reason(Mismatch(it, "a string"));
  uint32_t len = 0;
  const char* s = bson_iter_utf8(it, &len);
  out.assign(s, len);
  return {};
}

Fail ReadBool(const bson_iter_t* it, bool& out) {
  if (bson_iter_type(it) != BSON_TYPE_BOOL) return Reason(Mismatch(it, "a boolean"));
  out = bson_iter_bool(it);
  return {};
}

Fail ReadMillis(const bson_iter_t* it, int64_t& out) {
  if (bson_iter_type(it) != BSON_TYPE_DATE_TIME) return Reason(Mismatch(it, "an instant"));
  out = bson_iter_date_time(it);
  return {};
}

// `kind` tells which of `i`, `u` and `d` holds the number; the other two are ignored.
Fail JsonSigned(
    JsonNum kind, int64_t i, uint64_t u, double d, int64_t lo, int64_t hi, int64_t& out) {
  int64_t v;
  switch (kind) {
    case JsonNum::kSigned:
      v = i;
      break;
    case JsonNum::kUnsigned:
      // Compared as unsigned, before the cast, so that a huge `u` can't wrap to a negative value
      // and slip under `hi`. This relies on `hi` not being negative.
      if (u > static_cast<uint64_t>(hi)) {
        return Reason("number " + std::to_string(u) + " overflows the field's range");
      }
      v = static_cast<int64_t>(u);
      break;
    case JsonNum::kFloat:
      if (!std::isfinite(d) || std::trunc(d) != d) {
        return Reason("cannot read number " + DoubleText(d) + " as an integer");
      }
      if (d < -kTwo63 || d >= kTwo63) {
        return Reason("number " + DoubleText(d) + " overflows the field's range");
      }
      v = static_cast<int64_t>(d);
      break;
    default:
      return Reason("cannot read a non-number as an integer");
  }
  if (v < lo || v > hi)
    return Reason("number " + std::to_string(v) + " overflows the field's range");
  out = v;
  return {};
}

Fail JsonUnsigned(JsonNum kind, int64_t i, uint64_t u, double d, uint64_t hi, uint64_t& out) {
  uint64_t v;
  switch (kind) {
    case JsonNum::kSigned:
      if (i < 0) return Reason("number " + std::to_string(i) + " overflows the field's range");
      v = static_cast<uint64_t>(i);
      break;
    case JsonNum::kUnsigned:
      v = u;
      break;
    case JsonNum::kFloat:
      if (!std::isfinite(d) || std::trunc(d) != d) {
        return Reason("cannot read number " + DoubleText(d) + " as an integer");
      }
      if (d < 0 || d >= kTwo64) {
        return Reason("number " + DoubleText(d) + " overflows the field's range");
      }
      v = static_cast<uint64_t>(d);
      break;
    default:
      return Reason("cannot read a non-number as an integer");
  }
  if (v > hi) return Reason("number " + std::to_string(v) + " overflows the field's range");
  out = v;
  return {};
}

// Goes through the shortest decimal text that reads back as the same float, so 0.1f becomes the
// double 0.1, where a plain cast gives 0.10000000149011612. Infinity and NaN are cast directly.
double ShortDouble(float f) {
  if (!std::isfinite(f)) return static_cast<double>(f);
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, f);
  double d = 0;
  std::from_chars(buf, res.ptr, d);
  return d;
}

std::string DoubleText(double v) { return lib_util::log::FloatText(v); }

}  // namespace lib_util::record::detail
