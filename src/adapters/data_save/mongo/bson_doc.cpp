/*
 * Builds BSON documents through chained appends on top of libbson and turns them back into JSON
 * text. An append that fails does not stop the chain: Refused records an error and returns the
 * same document, and errors of nested documents are taken over by the outer one. Whoever finishes
 * a chain must therefore check error() before relying on the document, since elements may be
 * missing from it.
 */
#include "adapters/data_save/mongo/bson_doc.h"

#include <climits>
#include <cstring>

namespace data_save::mongo {
namespace {

// libbson takes lengths as int; a negative one would make it measure the key
// with strlen, so longer texts are refused before they reach it.
bool Fits(std::string_view s) { return s.size() <= static_cast<size_t>(INT_MAX); }
// Valid only after Fits has accepted the text, which is why each append tests Fits first in its
// condition.
int Len(std::string_view s) { return static_cast<int>(s.size()); }

// The key as error texts show it: a NUL byte as \x00, at most 64 bytes.
std::string Shown(std::string_view key) {
  // Counts bytes of the key, not of the output: a NUL takes one of the 64 but prints as four
  // characters.
  constexpr size_t kMax = 64;
  std::string out;
  for (size_t i = 0; i < key.size() && i < kMax; ++i) {
    if (key[i] == '\0') {
      out += "\\x00";
    } else {
      out += key[i];
    }
  }
  if (key.size() > kMax) out += "...";
  return out;
}

}  // namespace

BsonDoc& BsonDoc::Refused(std::string_view key) {
  // The first error wins, as later failures in the chain say less about the cause.
  if (error()) return *this;
  lib_util::Error& err = state_.get().error;
  // libbson only answers false, so the reason is worked out afterwards: a NUL in the key,
  // otherwise size.
  if (std::memchr(key.data(), '\0', key.size()) != nullptr) {
    err = lib_util::Error("invalid key \"" + Shown(key) + "\": a key must not hold a NUL byte");
  } else {
    err = lib_util::Error("cannot append key \"" + Shown(key) + "\": document too large");
  }
  return *this;
}

void BsonDoc::Absorb(const BsonDoc& part) {
  if (!error() && part.error()) state_.get().error = part.error();
}

BsonDoc& BsonDoc::Text(std::string_view key, std::string_view value) {
  // Lengths are passed explicitly because a string_view need not end in a NUL.
  if (!Fits(key) || !Fits(value) ||
      !bson_append_utf8(get(), key.data(), Len(key), value.data(), Len(value))) {
    return Refused(key);
  }
  return *this;
}
BsonDoc& BsonDoc::Int64(std::string_view key, int64_t value) {
  if (!Fits(key) || !bson_append_int64(get(), key.data(), Len(key), value)) return Refused(key);
  return *this;
}
BsonDoc& BsonDoc::Int32(std::string_view key, int32_t value) {
  if (!Fits(key) || !bson_append_int32(get(), key.data(), Len(key), value)) return Refused(key);
  return *this;
}
// Picks the narrower type that holds the value: 2147483647 is stored as int32, 2147483648 as
// int64.
BsonDoc& BsonDoc::Int(std::string_view key, int64_t value) {
  if (value >= INT32_MIN && value <= INT32_MAX) return Int32(key, static_cast<int32_t>(value));
  return Int64(key, value);
}
BsonDoc& BsonDoc::Bool(std::string_view key, bool value) {
  if (!Fits(key) || !bson_append_bool(get(), key.data(), Len(key), value)) return Refused(key);
  return *this;
}
BsonDoc& BsonDoc::Null(std::string_view key) {
  if (!Fits(key) || !bson_append_null(get(), key.data(), Len(key))) return Refused(key);
  return *this;
}
// BSON dates hold milliseconds, so the microseconds of an Instant are not stored.
BsonDoc& BsonDoc::Time(std::string_view key, lib_util::Instant value) {
  if (!Fits(key) || !bson_append_date_time(get(), key.data(), Len(key), value.UnixMillis())) {
    return Refused(key);
  }
  return *this;
}
BsonDoc& BsonDoc::Doc(std::string_view key, const BsonDoc& value) {
  // Taken over before the append, so the nested document's own error is kept instead of a less
  // precise one from Refused.
  Absorb(value);
  if (!Fits(key) || !bson_append_document(get(), key.data(), Len(key), value.view())) {
    return Refused(key);
  }
  return *this;
}
BsonDoc& BsonDoc::Array(std::string_view key, std::initializer_list<const BsonDoc*> items) {
  return Array(key, std::vector<const BsonDoc*>(items));
}
BsonDoc& BsonDoc::Array(std::string_view key, const std::vector<const BsonDoc*>& items) {
  bson_t child;
  if (!Fits(key) || !bson_append_array_begin(get(), key.data(), Len(key), &child)) {
    return Refused(key);
  }
  bool ok = true;
  uint32_t i = 0;
  for (const BsonDoc* item : items) {
    Absorb(*item);
    char buf[16];
    const char* idx;
    // Array elements are keyed "0", "1", "2" and so on. The text may lie in buf or in libbson's
    // own storage, so use idx, not buf.
    size_t len = bson_uint32_to_string(i++, &idx, buf, sizeof buf);
    ok = ok && bson_append_document(&child, idx, static_cast<int>(len), item->view());
  }
  // The end call stands first so that it runs even when an item failed; the parent cannot be used
  // again until the array is closed.
  if (!bson_append_array_end(get(), &child) || !ok) return Refused(key);
  return *this;
}
BsonDoc& BsonDoc::Value(std::string_view key, const bson_iter_t* it) {
  if (!Fits(key) || !bson_append_iter(get(), key.data(), Len(key), it)) return Refused(key);
  return *this;
}

lib_util::Result<BsonDoc> BsonDoc::FromJson(std::string_view text) {
  BsonDoc doc;
  bson_t parsed;
  bson_error_t err;
  if (!bson_init_from_json(&parsed, text.data(), static_cast<ssize_t>(text.size()), &err)) {
    return {std::move(doc), lib_util::Error(err.message)};
  }
  // Hands the parsed contents over to doc, so parsed must not be destroyed afterwards.
  bson_steal(doc.get(), &parsed);
  return {std::move(doc), lib_util::Error()};
}

std::string BsonDoc::Json() const {
  size_t len = 0;
  char* s = bson_as_relaxed_extended_json(get(), &len);
  // libbson answers null for a document it cannot convert, which becomes an empty text here;
  // bson_free accepts null.
  std::string out = s ? std::string(s, len) : std::string();
  bson_free(s);
  return out;
}

// Give it at least one condition: an empty list builds {"$and": []}, which MongoDB refuses.
BsonDoc And(const std::vector<const BsonDoc*>& conditions) {
  BsonDoc filter;
  filter.Array("$and", conditions);
  return filter;
}

BsonDoc And(std::initializer_list<const BsonDoc*> conditions) {
  return And(std::vector<const BsonDoc*>(conditions));
}

std::string ValueJson(const bson_iter_t* it) {
  if (BSON_ITER_HOLDS_OID(it)) {
    // The form libbson writes, without building a document: every insert
    // logs its new ObjectId.
    char hex[25];
    // An ObjectId has 12 bytes, so 24 hex digits and the closing NUL fill the buffer exactly.
    bson_oid_to_string(bson_iter_oid(it), hex);
    return std::string("{ \"$oid\" : \"") + hex + "\" }";
  }
  BsonDoc wrap;
  wrap.Value("v", it);
  std::string json = wrap.Json();  // { "v" : <value> }
  // The first " : " belongs to the wrapper's key and the last " }" closes the wrapper, so a nested
  // document keeps its own. In { "v" : 5 } they are at 5 and 9, and one character from position 8
  // gives "5".
  auto colon = json.find(" : ");
  auto end = json.rfind(" }");
  if (colon == std::string::npos || end == std::string::npos || end < colon + 3) return "";
  return json.substr(colon + 3, end - colon - 3);
}

// Answers 0 for a missing or non-numeric field too, so a stored 0 looks the same. A double loses
// its fraction: 2.9 gives 2.
int64_t IntOf(const bson_t* doc, const char* key) {
  bson_iter_t it;
  if (bson_iter_init_find(&it, doc, key) && BSON_ITER_HOLDS_NUMBER(&it)) {
    return bson_iter_as_int64(&it);
  }
  return 0;
}

}  // namespace data_save::mongo
