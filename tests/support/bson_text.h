// Test helpers: documents written by hand as canonical Extended JSON, and the
// canonical text of a document, so that one string comparison checks keys,
// their order, element types and values.
#pragma once

#include <bson/bson.h>
#include <gtest/gtest.h>

#include <string>

namespace record_test {

// An owning bson_t.
class Doc {
 public:
  Doc() : b_(bson_new()) {}
  explicit Doc(bson_t* b) : b_(b) {}
  Doc(const Doc&) = delete;
  Doc& operator=(const Doc&) = delete;
  ~Doc() {
    if (b_ != nullptr) bson_destroy(b_);
  }
  bson_t* get() const { return b_; }

 private:
  bson_t* b_;
};

// The document of a canonical Extended JSON text ({"$numberInt": "1"} is an
// int32, {"$numberLong": "1"} an int64, {"$date": {"$numberLong": "0"}} a datetime).
inline Doc Parse(const std::string& ext_json) {
  bson_error_t error;
  bson_t* b = bson_new_from_json(reinterpret_cast<const uint8_t*>(ext_json.data()),
                                 static_cast<ssize_t>(ext_json.size()), &error);
  EXPECT_NE(b, nullptr) << error.message << " in " << ext_json;
  return Doc(b != nullptr ? b : bson_new());
}

inline std::string Canon(const bson_t* b) {
  char* s = bson_as_canonical_extended_json(b, nullptr);
  std::string out(s != nullptr ? s : "<invalid>");
  bson_free(s);
  return out;
}

// Same keys, order, element types and values.
inline std::string CanonOf(const std::string& ext_json) { return Canon(Parse(ext_json).get()); }

}  // namespace record_test
