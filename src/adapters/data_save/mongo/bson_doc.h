// Owning and viewed BSON documents over libbson.
//
// BsonDoc owns a bson_t (freed on destruction, move-only); a DocView is the
// non-owning view used for reading. Small builders append the filter
// and option documents the stores send. An append that libbson refuses (a key
// holding a NUL byte, a document grown past its limit) is kept as the
// document's error() and the document is not to be sent: the requests of
// requests.h answer that error instead. Values are not shared between threads
// unless copied.
#pragma once

#include <bson/bson.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adapters/data_save/mongo/owned.h"
#include "lib_util/error.h"
#include "lib_util/time/instant.h"

namespace data_save::mongo {

// A document read in place (a cursor's current document, a BsonDoc's
// content): valid while its owner is, never freed through the view.
using DocView = const bson_t*;

class BsonDoc {
 public:
  BsonDoc() = default;
  // A copy of a viewed document.
  explicit BsonDoc(DocView view) { bson_copy_to(view, get()); }
  // Moves take the document and its error; the moved-from one is empty,
  // without error.
  BsonDoc(BsonDoc&&) = default;
  BsonDoc& operator=(BsonDoc&&) = default;
  BsonDoc(const BsonDoc&) = delete;
  BsonDoc& operator=(const BsonDoc&) = delete;

  // The document of a JSON text (Extended JSON, relaxed or canonical), or
  // libbson's error message for a text it does not read.
  static lib_util::Result<BsonDoc> FromJson(std::string_view text);

  // Appends made straight through get() are the caller's to check.
  bson_t* get() { return &state_.get().doc; }
  const bson_t* get() const { return &state_.get().doc; }
  DocView view() const { return get(); }

  // The first append that libbson refused, naming its key; empty while every
  // append succeeded. After a refusal the document misses that element (and
  // keeps the ones appended after it), so it must not be sent.
  const lib_util::Error& error() const { return state_.get().error; }

  // Appenders; each answers *this so filters read as one expression.
  BsonDoc& Text(std::string_view key, std::string_view value);
  BsonDoc& Int64(std::string_view key, int64_t value);
  BsonDoc& Int32(std::string_view key, int32_t value);
  // A whole number as the records store it: int32 when it fits, else int64.
  BsonDoc& Int(std::string_view key, int64_t value);
  BsonDoc& Bool(std::string_view key, bool value);
  BsonDoc& Null(std::string_view key);
  BsonDoc& Time(std::string_view key, lib_util::Instant value);
  // A nested document; the error of `value`, if any, becomes this one's.
  BsonDoc& Doc(std::string_view key, const BsonDoc& value);
  // Appends an array of the given documents (their errors as for Doc).
  BsonDoc& Array(std::string_view key, std::initializer_list<const BsonDoc*> items);
  BsonDoc& Array(std::string_view key, const std::vector<const BsonDoc*>& items);
  // A copy of the value an iterator stands on.
  BsonDoc& Value(std::string_view key, const bson_iter_t* it);

  // Relaxed Extended JSON of the document, for log lines and tests.
  std::string Json() const;

 private:
  // Records a refused append of `key` (the first one only); answers *this.
  BsonDoc& Refused(std::string_view key);
  // Keeps the error of a document appended into this one.
  void Absorb(const BsonDoc& part);

  // What a document owns, moved as one: the bson_t, kept inline (libbson
  // allocates only for documents past its inline size), and the error.
  struct State {
    bson_t doc;
    lib_util::Error error;
  };
  struct StateTraits {
    using Value = State;
    static void Init(State& s) { bson_init(&s.doc); }
    static void Free(State& s) { bson_destroy(&s.doc); }
    static void Steal(State& to, State& from) {
      bson_steal(&to.doc, &from.doc);
      bson_init(&from.doc);
      to.error = std::exchange(from.error, {});
    }
  };
  Owned<StateTraits> state_;
};

// {"$and": [c1, c2, ...]}: the filter of the documents that match every
// condition, in the order given. A condition's error becomes the filter's.
BsonDoc And(const std::vector<const BsonDoc*>& conditions);
BsonDoc And(std::initializer_list<const BsonDoc*> conditions);

// The number stored under `key` in `doc` as an integer (int32, int64 or
// double, as the server's replies write counts); 0 when absent or not a number.
int64_t IntOf(const bson_t* doc, const char* key);

// Relaxed Extended JSON of the value an iterator stands on ("\"x\"", "12",
// "{ \"$oid\" : \"...\" }").
std::string ValueJson(const bson_iter_t* it);

}  // namespace data_save::mongo
