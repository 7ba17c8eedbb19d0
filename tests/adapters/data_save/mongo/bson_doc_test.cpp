// BsonDoc keeps an append that libbson refused as its error, and no request
// sends a document that carries one.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "adapters/data_save/mongo/client.h"
#include "adapters/data_save/mongo/requests.h"
#include "support/error_matchers.h"
#include "support/store_fixture.h"

using test_support::IsOk;

namespace data_save_test {

using data_save::mongo::BsonDoc;
using data_save::mongo::ClientPool;
using data_save::mongo::Collection;
using data_save::mongo::FindCursor;

namespace {

// Follows a refused append from the single document, through the documents that embed it, to the
// requests that would send it. The refusal is provoked by a key with a NUL byte in the middle,
// built with an explicit length of 3 because a plain C string would end at "a". The document tests
// check that the error stays, spreads and moves; the request test then hands such documents to
// reads and writes and compares the stored data afterwards.
const std::string kNulKey("a\0b", 3);
// The doubled backslash puts the four visible characters \x00 in the expected message, not a real
// NUL, so comparing it as a C string sees the whole text.
const char* const kNulError = "invalid key \"a\\x00b\": a key must not hold a NUL byte";

TEST(BsonDoc, EveryAppenderReportsARefusedKey) {
  BsonDoc ok;
  ok.Int32("x", 1);
  bson_iter_t it;
  // The iterator points into the buffer of ok, so ok must stay alive and unchanged until the Value
  // case has run.
  ASSERT_TRUE(bson_iter_init_find(&it, ok.view(), "x"));
  const std::vector<std::pair<const char*, std::function<void(BsonDoc&)>>> appenders = {
      {"Text", [](BsonDoc& d) { d.Text(kNulKey, "v"); }},
      {"Int64", [](BsonDoc& d) { d.Int64(kNulKey, 1); }},
      {"Int32", [](BsonDoc& d) { d.Int32(kNulKey, 1); }},
      {"Int", [](BsonDoc& d) { d.Int(kNulKey, int64_t{1} << 40); }},
      {"Bool", [](BsonDoc& d) { d.Bool(kNulKey, true); }},
      {"Null", [](BsonDoc& d) { d.Null(kNulKey); }},
      {"Time", [](BsonDoc& d) { d.Time(kNulKey, lib_util::Instant()); }},
      {"Doc", [&](BsonDoc& d) { d.Doc(kNulKey, ok); }},
      {"Array", [&](BsonDoc& d) { d.Array(kNulKey, {&ok}); }},
      {"Value", [&](BsonDoc& d) { d.Value(kNulKey, &it); }},
  };
  // The appends on either side show that a refusal drops only its own element, and that a later
  // successful append does not clear the error.
  for (const auto& [name, append] : appenders) {
    BsonDoc d;
    d.Text("before", "b");
    append(d);
    d.Text("after", "a");
    EXPECT_EQ(d.error().message(), kNulError) << name;
    EXPECT_EQ(d.Json(), R"({ "before" : "b", "after" : "a" })") << name;
  }
}

TEST(BsonDoc, TheFirstErrorStaysAndTravelsIntoTheDocumentsHoldingIt) {
  BsonDoc cond;
  // The second key is a lone NUL, different from the one named in kNulError, so a match proves
  // that the later refusal did not replace the first.
  cond.Text(kNulKey, "x").Null(std::string("\0", 1));
  EXPECT_EQ(cond.error().message(), kNulError) << "the first refusal is kept";

  BsonDoc good;
  good.Text("k", "v");
  BsonDoc set;
  // The key "$set" is valid here; the error comes from the embedded document. In the array below,
  // the bad element stands second, after a sound one.
  set.Doc("$set", cond);
  EXPECT_EQ(set.error(), cond.error());
  BsonDoc all;
  all.Array("$and", {&good, &cond});
  EXPECT_EQ(all.error(), cond.error());

  BsonDoc moved = std::move(all);
  EXPECT_EQ(moved.error(), cond.error());
  EXPECT_THAT(all.error(), IsOk()) << "a moved-from document is empty and sound";
  EXPECT_THAT(good.error(), IsOk());
}

TEST(BsonDoc, ValueJsonWritesAnObjectIdAsLibbsonDoes) {
  bson_oid_t oid;
  bson_oid_init_from_string(&oid, "65e1a0000000000000000002");
  BsonDoc d;
  // The libbson macro writes straight into the underlying bson_t, without going through BsonDoc's
  // own appenders.
  BSON_APPEND_OID(d.get(), "v", &oid);
  EXPECT_EQ(d.Json(), R"({ "v" : { "$oid" : "65e1a0000000000000000002" } })");
  bson_iter_t it;
  ASSERT_TRUE(bson_iter_init_find(&it, d.view(), "v"));
  // ValueJson gives the bare value, without the key and outer braces that Json prints around it.
  EXPECT_EQ(data_save::mongo::ValueJson(&it), R"({ "$oid" : "65e1a0000000000000000002" })");
}

class UnbuiltDocumentTest : public test_support::StoreTest {};

TEST_F(UnbuiltDocumentTest, NoRequestSendsADocumentThatLostAnElement) {
  const std::string coll_name = "gauge_list";
  // Two documents with different n values make a stray delete, insert or change visible in the
  // final checks.
  raw.Insert(db, coll_name, BsonDoc().Text("id", "a").Int32("n", 1));
  raw.Insert(db, coll_name, BsonDoc().Text("id", "b").Int32("n", 2));
  auto [pool, pool_err] =
      ClientPool::Create("mongodb://127.0.0.1:27017", std::chrono::milliseconds(5000));
  ASSERT_THAT(pool_err, IsOk());
  auto entry = pool->Acquire();
  Collection coll = entry.GetCollection(db, coll_name);

  // Sent, each would be {} (every document) or {"$set": {}}.
  BsonDoc filter;
  filter.Text(kNulKey, "a");
  BsonDoc changes;
  changes.Int32(kNulKey, 9);
  BsonDoc update;
  update.Doc("$set", changes);
  // A sound filter lets the update, replacement and options cases fail only because of their other
  // argument.
  BsonDoc good_filter;
  good_filter.Text("id", "a");
  BsonDoc opts;
  opts.Int32(kNulKey, 1);
  BsonDoc pipeline;
  BsonDoc match;
  // The error has to climb two levels here, from filter into match and from match into pipeline.
  match.Doc("$match", filter);
  pipeline.Array("pipeline", {&match});

  // The lambdas capture by reference and run only in the loop below, while the documents and coll
  // are still alive. A FindCursor is built by a constructor, which cannot return an error, so it
  // is read from find_error or from ForEach.
  const std::vector<std::pair<const char*, std::function<lib_util::Error()>>> requests = {
      {"DeleteMany", [&] { return DeleteMany(coll, filter).second; }},
      {"DeleteOne", [&] { return DeleteOne(coll, filter).second; }},
      {"UpdateMany", [&] { return UpdateMany(coll, filter, update).second; }},
      {"UpdateMany update", [&] { return UpdateMany(coll, good_filter, update).second; }},
      {"UpdateOne", [&] { return UpdateOne(coll, good_filter, update, true).second; }},
      {"ReplaceOne", [&] { return ReplaceOne(coll, filter, good_filter, true).second; }},
      {"ReplaceOne doc", [&] { return ReplaceOne(coll, good_filter, changes, true).second; }},
      {"InsertOne", [&] { return InsertOne(coll, changes); }},
      {"InsertOneWithId", [&] { return InsertOneWithId(coll, changes).second; }},
      {"CountDocuments", [&] { return CountDocuments(coll, filter).second; }},
      {"FindOne", [&] { return FindOne(coll, filter).second; }},
      {"FindCursor", [&] { return FindCursor(coll, filter, nullptr).find_error(); }},
      {"FindCursor opts", [&] { return FindCursor(coll, good_filter, &opts).find_error(); }},
      {"FindCursor read",
       [&] { return FindCursor(coll, filter, nullptr).ForEach([](const bson_t*) {}); }},
      {"Aggregate", [&] { return FindCursor::Aggregate(coll, pipeline).find_error(); }},
  };
  for (const auto& [name, request] : requests) {
    // Comparing the exact message shows that the request failed on the refused key and not on some
    // server error.
    EXPECT_EQ(request().message(), kNulError) << name;
  }
  auto docs = raw.Find(db, coll_name);
  ASSERT_EQ(docs.size(), 2u) << "nothing deleted, nothing inserted";
  // If ReplaceOne had sent its filter as {}, it would have matched a stored document and replaced
  // it with {"id": "a"}, losing n.
  EXPECT_EQ(test_support::ValueJson(docs[0], "n"), "1");
  EXPECT_EQ(test_support::ValueJson(docs[1], "n"), "2");
}

}  // namespace
}  // namespace data_save_test
