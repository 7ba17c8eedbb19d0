#include "adapters/data_save/mongo/bson_doc.h"

namespace data_save::mongo {
namespace {
int Len(std::string_view key) { return static_cast<int>(key.size()); }
}  // namespace

BsonDoc& BsonDoc::Text(std::string_view key, std::string_view value) {
  bson_append_utf8(&doc_, key.data(), Len(key), value.data(), static_cast<int>(value.size()));
  return *this;
}
BsonDoc& BsonDoc::Int64(std::string_view key, int64_t value) {
  bson_append_int64(&doc_, key.data(), Len(key), value);
  return *this;
}
BsonDoc& BsonDoc::Int32(std::string_view key, int32_t value) {
  bson_append_int32(&doc_, key.data(), Len(key), value);
  return *this;
}
BsonDoc& BsonDoc::Int(std::string_view key, int64_t value) {
  if (value >= INT32_MIN && value <= INT32_MAX) return Int32(key, static_cast<int32_t>(value));
  return Int64(key, value);
}
BsonDoc& BsonDoc::Bool(std::string_view key, bool value) {
  bson_append_bool(&doc_, key.data(), Len(key), value);
  return *this;
}
BsonDoc& BsonDoc::Null(std::string_view key) {
  bson_append_null(&doc_, key.data(), Len(key));
  return *this;
}
BsonDoc& BsonDoc::Time(std::string_view key, lib_util::Instant value) {
  bson_append_date_time(&doc_, key.data(), Len(key), value.UnixMillis());
  return *this;
}
BsonDoc& BsonDoc::Doc(std::string_view key, const BsonDoc& value) {
  bson_append_document(&doc_, key.data(), Len(key), value.view());
  return *this;
}
BsonDoc& BsonDoc::Array(std::string_view key, std::initializer_list<const BsonDoc*> items) {
  bson_t child;
  bson_append_array_begin(&doc_, key.data(), Len(key), &child);
  int i = 0;
  for (const BsonDoc* item : items) {
    std::string idx = std::to_string(i++);
    bson_append_document(&child, idx.c_str(), -1, item->view());
  }
  bson_append_array_end(&doc_, &child);
  return *this;
}

std::string BsonDoc::Json() const {
  size_t len = 0;
  char* s = bson_as_relaxed_extended_json(&doc_, &len);
  std::string out = s ? std::string(s, len) : std::string();
  bson_free(s);
  return out;
}

std::string ValueJson(const bson_iter_t* it) {
  BsonDoc wrap;
  bson_append_iter(wrap.get(), "v", 1, it);
  std::string json = wrap.Json();  // { "v" : <value> }
  auto colon = json.find(" : ");
  auto end = json.rfind(" }");
  if (colon == std::string::npos || end == std::string::npos || end < colon + 3) return "";
  return json.substr(colon + 3, end - colon - 3);
}

}  // namespace data_save::mongo
