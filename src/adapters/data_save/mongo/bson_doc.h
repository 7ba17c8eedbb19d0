// Owning and viewed BSON documents over libbson.
//
// BsonDoc owns a bson_t (freed on destruction, move-only); a `const bson_t*`
// is the non-owning view used for reading. Small builders append the filter
// and option documents the stores send. Values are not shared between
// threads unless copied.
#pragma once

#include <bson/bson.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "lib_util/time/instant.h"

namespace data_save::mongo {

class BsonDoc {
 public:
  BsonDoc() { bson_init(&doc_); }
  // A copy of a viewed document.
  explicit BsonDoc(const bson_t* view) { bson_copy_to(view, &doc_); }
  ~BsonDoc() { bson_destroy(&doc_); }
  BsonDoc(BsonDoc&& other) noexcept {
    bson_init(&doc_);
    bson_steal(&doc_, &other.doc_);
    bson_init(&other.doc_);
  }
  BsonDoc& operator=(BsonDoc&& other) noexcept {
    if (this != &other) {
      bson_destroy(&doc_);
      bson_steal(&doc_, &other.doc_);
      bson_init(&other.doc_);
    }
    return *this;
  }
  BsonDoc(const BsonDoc&) = delete;
  BsonDoc& operator=(const BsonDoc&) = delete;

  bson_t* get() { return &doc_; }
  const bson_t* get() const { return &doc_; }
  const bson_t* view() const { return &doc_; }

  // Appenders; each answers *this so filters read as one expression.
  BsonDoc& Text(std::string_view key, std::string_view value);
  BsonDoc& Int64(std::string_view key, int64_t value);
  BsonDoc& Int32(std::string_view key, int32_t value);
  // A whole number as the records store it: int32 when it fits, else int64.
  BsonDoc& Int(std::string_view key, int64_t value);
  BsonDoc& Bool(std::string_view key, bool value);
  BsonDoc& Null(std::string_view key);
  BsonDoc& Time(std::string_view key, lib_util::Instant value);
  BsonDoc& Doc(std::string_view key, const BsonDoc& value);
  // Appends an array of the given documents.
  BsonDoc& Array(std::string_view key, std::initializer_list<const BsonDoc*> items);

  // Relaxed Extended JSON of the document, for log lines and tests.
  std::string Json() const;

 private:
  bson_t doc_;
};

// Relaxed Extended JSON of the value an iterator stands on ("\"x\"", "12",
// "{ \"$oid\" : \"...\" }").
std::string ValueJson(const bson_iter_t* it);

}  // namespace data_save::mongo
