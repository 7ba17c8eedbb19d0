// Documents read as generic maps: values of BSON types that no record holds
// are kept as opaque values and written back byte for byte.
#include "lib_util/record/any.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib_util/record/internal/codec.h"
#include "support/bson_text.h"
#include "support/error_matchers.h"

using test_support::IsOk;

namespace lib_util_test {
namespace {

using test_support::Canon;
using test_support::Doc;
using test_support::Parse;

using lib_util::record::Any;
using lib_util::record::Opaque;
namespace rec = lib_util::record;

// Every element type with no Any alternative of its own, at the top level,
// in a nested document and in an array.
constexpr const char* kForeign = R"js({
  "_id": {"$oid": "65e1a0000000000000000001"},
  "blob": {"$binary": {"base64": "AQL/", "subType": "00"}},
  "uuid": {"$binary": {"base64": "MDEyMzQ1Njc4OWFiY2RlZg==", "subType": "04"}},
  "price": {"$numberDecimal": "1.50"},
  "seen": {"$timestamp": {"t": 1700000000, "i": 7}},
  "pattern": {"$regularExpression": {"pattern": "^a", "options": "i"}},
  "script": {"$code": "function() { return 1; }"},
  "scoped": {"$code": "f()", "$scope": {"x": {"$numberInt": "1"}}},
  "sym": {"$symbol": "s"},
  "ptr": {"$dbPointer": {"$ref": "c", "$id": {"$oid": "65e1a0000000000000000002"}}},
  "low": {"$minKey": 1},
  "high": {"$maxKey": 1},
  "name": "card",
  "nested": {"cost": {"$numberDecimal": "-0.0"}, "list": [{"$timestamp": {"t": 1, "i": 2}}, "x"]}
})js";

struct Holder {
  Any Extra;
};
CTL_RECORD(Holder, CTL_FIELD(Extra, "extra", "extra"));

// Takes the length from the document, since BSON contains NUL bytes that would end a C string
// early. Comparing these bytes also catches changes of element type or order.
std::string Bytes(const bson_t* b) {
  return std::string(reinterpret_cast<const char*>(bson_get_data(b)), b->len);
}

TEST(GenericMap, ValuesOfEveryForeignTypeAreWrittenBackByteForByte) {
  Doc original = Parse(kForeign);
  Any::Document map;
  // These calls return an error that counts as true on failure, so ASSERT_FALSE means that the
  // call succeeded.
  ASSERT_FALSE(rec::DocumentFromBson(original.get(), map));
  ASSERT_EQ(map.size(), 14u);

  Doc back;
  for (const auto& [key, value] : map) {
    // The elements are appended in the order the map holds them; the byte comparison below passes
    // only if reading kept the document's order.
    ASSERT_FALSE(rec::AppendAny(back.get(), key, value)) << key;
  }
  EXPECT_EQ(Bytes(back.get()), Bytes(original.get()));

  // A record field holding any value keeps them too.
  Doc stored = Parse(R"({"extra": {"$numberDecimal": "1.50"}})");
  // The same check through a record field: the decimal has to survive FromBson into Extra and
  // ToBson back out, under the same key.
  Holder h;
  ASSERT_THAT(rec::FromBson(stored.get(), h), IsOk());
  Doc written;
  ASSERT_THAT(rec::ToBson(h, written.get()), IsOk());
  EXPECT_EQ(Bytes(written.get()), Bytes(stored.get()));
}

// Nulls inside arrays: between values, at the ends, side by side, in nested
// arrays and in arrays inside documents.
constexpr const char* kNullsInArrays = R"js({
  "gaps": [{"$numberInt": "1"}, null, {"$numberInt": "2"}],
  "ends": [null, "a", null],
  "only": [null, null],
  "deep": [[null, {"$numberInt": "3"}], {"in": [{"$numberDouble": "1.5"}, null, true]}],
  "member": {"list": [null, "x"]}
})js";

TEST(GenericMap, NullsInsideArraysKeepTheirPlace) {
  Doc original = Parse(kNullsInArrays);
  Any::Document map;
  ASSERT_FALSE(rec::DocumentFromBson(original.get(), map));
  ASSERT_EQ(map.size(), 5u);
  // The middle element must be an empty Any. If it were dropped, 2 would move from index 2 to
  // index 1 and the array would change its meaning.
  EXPECT_EQ(map[0].second, Any(Any::Array{Any(1), Any(), Any(2)}));
  EXPECT_EQ(map[2].second, Any(Any::Array{Any(), Any()}));

  Doc back;
  for (const auto& [key, value] : map) {
    ASSERT_FALSE(rec::AppendAny(back.get(), key, value)) << key;
  }
  // The canonical text comes first because its differences are readable; the byte comparison after
  // it is the stricter check.
  EXPECT_EQ(Canon(back.get()), Canon(original.get()));
  EXPECT_EQ(Bytes(back.get()), Bytes(original.get()));

  Any::Document again;
  ASSERT_FALSE(rec::DocumentFromBson(back.get(), again));
  // Guards the index 3 used below, since reading past the end of the vector would be undefined.
  ASSERT_GE(again.size(), 4u);
  EXPECT_EQ(again[0].second, map[0].second) << "read back as [1, null, 2], not [1, 2]";
  EXPECT_EQ(again[3].second, map[3].second);

  // The JSON form and the log text keep the place too.
  EXPECT_EQ(rec::JsonText(rec::AnyToJson(map[0].second)), "[1,null,2]");
  // The same null is spelled as nil in log text but as null in JSON.
  EXPECT_EQ(rec::LogText(map[0].second, false), "[1 <nil> 2]");
}

TEST(GenericMap, OpaqueValuesInJsonAndLogText) {
  Doc original = Parse(kForeign);
  Any::Document map;
  ASSERT_FALSE(rec::DocumentFromBson(original.get(), map));
  Any doc(map);
  const Any* id = doc.Find("_id");
  ASSERT_NE(id, nullptr);
  // An ObjectId has no alternative of its own in Any, so it arrives as an Opaque that remembers
  // its BSON type.
  ASSERT_NE(id->get_if<Opaque>(), nullptr);
  EXPECT_EQ(id->get_if<Opaque>()->type(), BSON_TYPE_OID);

  auto json = rec::AnyToJson(doc);
  // ObjectIds are the special case, given as bare hex text; the decimal, binary and timestamp
  // values below become extended JSON objects.
  EXPECT_EQ(json["_id"], "65e1a0000000000000000001") << "an ObjectId as its hex text";
  EXPECT_EQ(rec::JsonText(json["price"]), R"({"$numberDecimal":"1.50"})");
  EXPECT_EQ(rec::JsonText(json["blob"]), R"({"$binary":{"base64":"AQL/","subType":"00"}})");
  EXPECT_EQ(rec::JsonText(json["seen"]), R"({"$timestamp":{"t":1700000000,"i":7}})");
  EXPECT_EQ(json["name"], "card");

  std::string text = rec::LogText(doc, false);
  // Log text uses the bare hex form for the ObjectId as well, while the blob after it opens with a
  // brace.
  EXPECT_THAT(text, ::testing::StartsWith("map[_id:65e1a0000000000000000001 blob:{"));
  EXPECT_THAT(text, ::testing::HasSubstr(" price:{\"$numberDecimal\":\"1.50\"} "));
  EXPECT_THAT(text, ::testing::HasSubstr(" low:{\"$minKey\":1} "));

  // Equal bytes, equal values.
  Any::Document again;
  ASSERT_FALSE(rec::DocumentFromBson(original.get(), again));
  EXPECT_EQ(Any(again), doc);
  // Equality holds for a second reading of the same bytes, yet must not hold between a decimal and
  // a binary value just because both are opaque.
  EXPECT_NE(*doc.Find("price"), *Any(again).Find("blob"));
}

// {"a": {"a": ... {} ...}} nested `levels` deep, written byte by byte.
std::string NestedBytes(size_t levels) {
  // Built in a loop and not by nested calls, so that 500000 levels do not exhaust the stack here.
  std::string out;
  auto le32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  // An empty document takes 5 bytes, a 4-byte length and a terminator. Each level adds 8: type
  // byte, key "a" with its NUL, inner length and terminator. Two levels give the lengths 21, 13
  // and 5.
  le32(static_cast<uint32_t>(5 + 8 * levels));
  for (size_t i = levels; i > 0; --i) {
    // The literal is split because the hex escape would otherwise take the letter a as a further
    // digit. The explicit 3 keeps the NUL that ends the key.
    out += std::string(
        "\x03"
        "a\0",
        3);
    le32(static_cast<uint32_t>(5 + 8 * (i - 1)));
  }
  // One terminator for each nested document plus one for the outermost; they all come together at
  // the end.
  out += std::string(levels + 1, '\0');
  return out;
}

TEST(GenericMap, NestingIsBoundedWhereMongoDbStopsStoring) {
  // 200 is the last depth accepted and 201 the first refused. The case of 500000 shows that
  // reading stops at the limit and does not recurse to the bottom first.
  for (auto [levels, ok] : {std::pair{100, true},
                            std::pair{200, true},
                            std::pair{201, false},
                            std::pair{500000, false}}) {
    std::string bytes = NestedBytes(static_cast<size_t>(levels));
    bson_t doc;
    // bson_init_static does not copy: doc points into bytes, which therefore has to outlive it.
    ASSERT_TRUE(
        bson_init_static(&doc, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    Any::Document map;
    auto err = rec::DocumentFromBson(&doc, map);
    // The message is cut to 200 characters so that a failing deep case stays readable.
    EXPECT_EQ(!err, ok) << levels << ": " << err.message().substr(0, 200);
    if (!ok) {
      EXPECT_THAT(err.message(), ::testing::EndsWith("nested more than 200 levels deep"));
    }
  }
}

}  // namespace
}  // namespace lib_util_test
