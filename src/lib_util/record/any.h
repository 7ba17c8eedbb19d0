// Any: the "any value" of record fields (and a document read as a generic
// map): nothing, a boolean, a whole number, a float, a text, an instant, a
// list of values, a document (keys in order), or an opaque value of a BSON
// type that no record holds (binary, decimal128, timestamp, regex, ObjectId,
// ...).
//
// In a document it is written with the element type of what it holds (a whole
// number as a 32-bit integer when it fits, else 64-bit; an opaque value as the
// very bytes it was read from) and left out when it holds nothing (written as
// null when it is an element of a list); reading gives a value of the stored
// element's type (32- and 64-bit integers both as whole numbers, null as
// nothing). In JSON it is its own JSON value, null when it holds nothing;
// instants as RFC 3339 text, an ObjectId as its hex text, other opaque values
// in their relaxed Extended JSON form.
//
// A plain value; thread-safety as for any value.
#pragma once

#include <bson/bson.h>

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "lib_util/error.h"
#include "lib_util/time/instant.h"

namespace lib_util::record {

// A BSON value of a type that no record field holds, kept as read so that it
// is written back byte for byte.
class Opaque {
 public:
  // The value the iterator stands on.
  explicit Opaque(const bson_iter_t* it);

  bson_type_t type() const;
  // Appends the value under `key`; false when libbson refuses the key.
  bool AppendTo(bson_t* out, std::string_view key) const;
  // An ObjectId as its hex text; any other value as its relaxed Extended JSON
  // (null when that is no JSON text).
  nlohmann::ordered_json Json() const;
  // An ObjectId as its hex text; any other value as its relaxed Extended JSON
  // on one line.
  std::string Text() const;

  friend bool operator==(const Opaque& a, const Opaque& b) { return a.bytes_ == b.bytes_; }

 private:
  std::string bytes_;  // the one-element document {"": value}
};

class Any {
 public:
  using Array = std::vector<Any>;
  using Document = std::vector<std::pair<std::string, Any>>;
  using Value = std::
      variant<std::monostate, bool, int64_t, double, std::string, Instant, Array, Document, Opaque>;

  Any() = default;
  Any(bool v) : v_(v) {}
  Any(int v) : v_(int64_t{v}) {}
  Any(int64_t v) : v_(v) {}
  Any(double v) : v_(v) {}
  Any(std::string v) : v_(std::move(v)) {}
  Any(const char* v) : v_(std::string(v)) {}
  Any(Instant v) : v_(v) {}
  Any(Array v) : v_(std::move(v)) {}
  Any(Document v) : v_(std::move(v)) {}
  Any(Opaque v) : v_(std::move(v)) {}

  bool IsNothing() const { return std::holds_alternative<std::monostate>(v_); }
  const Value& value() const { return v_; }
  // The held value when it is a T, else null.
  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&v_);
  }
  // The value of `key` in a held document, else null.
  const Any* Find(std::string_view key) const;

  friend bool operator==(const Any& a, const Any& b) { return a.v_ == b.v_; }

 private:
  Value v_;
};

// Appends `v` under `key` (nothing is appended when v holds nothing; an
// element of a list that holds nothing is written as null, so the list keeps
// its length and its keys stay "0", "1", ... with no gap; a member of a
// document that holds nothing is left out).
// Fails when libbson refuses a key (a NUL byte inside) or the document
// cannot grow.
Error AppendAny(bson_t* out, std::string_view key, const Any& v);
// Reads the element at `it`: every element type reads (undefined as nothing,
// types with no alternative of their own as Opaque). Fails only for a
// malformed nested document, or documents and arrays nested more than 200
// levels deep (MongoDB stores at most 100).
Error ReadAny(const bson_iter_t* it, Any& out);
// Reads a whole document as a generic map (keys in order, "_id" included).
Error DocumentFromBson(const bson_t* doc, Any::Document& out);

nlohmann::ordered_json AnyToJson(const Any& v);
// The JSON text of `j` on one line. Never throws: bytes of a text that are not
// UTF-8 are written as U+FFFD.
std::string JsonText(const nlohmann::ordered_json& j);
// Reads any JSON value; a number above the signed 64-bit range becomes a float.
Any AnyFromJson(const nlohmann::json& j);
Any AnyFromJson(const nlohmann::ordered_json& j);

// Log text: nothing "<nil>", lists "[a b]", documents "map[k:v ...]", opaque
// values as Opaque::Text.
std::string LogText(const Any& v, bool plus);

}  // namespace lib_util::record
