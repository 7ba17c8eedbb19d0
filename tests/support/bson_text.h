// Documents in tests: the one owning document type, documents written by hand
// as canonical Extended JSON, and the canonical text of a document, so that
// one string comparison checks keys, their order, element types and values.
//
//   EXPECT_EQ(DocumentOf(record), CanonOf(R"({"name": "n", "code": {"$numberInt": "3"}})"));
#pragma once

#include <bson/bson.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "adapters/data_save/mongo/bson_doc.h"
#include "lib_util/record/record.h"
#include "support/error_matchers.h"

namespace test_support {

// An owning bson_t.
using Doc = data_save::mongo::BsonDoc;

// The document of a canonical Extended JSON text ({"$numberInt": "1"} is an
// int32, {"$numberLong": "1"} an int64, {"$date": {"$numberLong": "0"}} a datetime).
inline Doc Parse(const std::string& ext_json) {
  auto [d, err] = Doc::FromJson(ext_json);
  EXPECT_THAT(err, test_support::IsOk()) << " in " << ext_json;
  if (err) return Doc();
  return std::move(d);
}

inline std::string Canon(const bson_t* b) {
  char* s = bson_as_canonical_extended_json(b, nullptr);
  std::string out(s != nullptr ? s : "<invalid>");
  bson_free(s);
  return out;
}

// The expected document: a text written by hand, in canonical form.
inline std::string CanonOf(const std::string& ext_json) { return Canon(Parse(ext_json).get()); }

// The record's stored document, in canonical form.
template <class R>
std::string DocumentOf(const R& r) {
  Doc d;
  lib_util::Error err = lib_util::record::ToBson(r, d.get());
  EXPECT_THAT(err, test_support::IsOk());
  return Canon(d.get());
}

}  // namespace test_support
