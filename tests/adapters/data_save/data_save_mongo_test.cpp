/*
 * Checks the database context itself: the collections and indexes a start creates, the effect of a
 * second start on the same database, what DeleteAll keeps, the name getters, and the field names
 * that are refused. The schema is read through a separate raw connection, so the context is not
 * its own witness. ContextTest cases use the database of their fixture, while the start case names
 * its own and drops it at the end.
 */
#include <gtest/gtest.h>

#include "adapters/data_save/mongo/requests.h"
#include "lib_util/log/capture_sink.h"
#include "store_helpers.h"
#include "support/error_matchers.h"
#include "support/mongo_db.h"
#include "support/store_fixture.h"

using test_support::IsOk;
using testing::Not;

namespace data_save_test {

namespace mongo = data_save::mongo;
using data_save::CheckFieldName;
using data_save::InitDatabaseMongo;
using data_save::mongoCtx;
using data_save::TablesDb;
using data_save::tablesName;
using test_support::StoreTest;

namespace {

using data_save_test::Sorted;
using lib_util::log::CaptureSink;
using lib_util::log::Level;
using test_support::BsonDoc;

// Index name -> "unique" flag, for the indexes other than _id.
std::map<std::string, bool> IndexesOf(const test_support::RawMongo& raw,
                                      const std::string& db,
                                      const std::string& coll) {
  std::map<std::string, bool> out;
  for (const auto& idx : raw.Indexes(db, coll)) {
    // ValueJson gives JSON text, so a string value keeps its quotes; that is why the names
    // compared here and in ExpectFullSchema contain escaped ones.
    std::string name = test_support::ValueJson(idx, "name");
    // MongoDB creates this index by itself on a collection, so it says nothing about the schema
    // set up by the context.
    if (name == "\"_id_\"") continue;
    // An index without the "unique" option does not yield "true" and is recorded as false.
    out[name] = test_support::ValueJson(idx, "unique") == "true";
  }
  return out;
}

// The eleven collections (plus "advices" once something was inserted there).
void ExpectFullSchema(const test_support::RawMongo& raw,
                      const std::string& db,
                      bool with_advices = false) {
  std::vector<std::string> want = test_support::kCollections;
  if (with_advices) want.push_back("advices");
  // Compares the whole list, sorted on both sides because the server's order is not relied on; an
  // unexpected collection fails just as a missing one does.
  EXPECT_EQ(Sorted(raw.CollectionNames(db)), Sorted(want));
  std::map<std::string, bool> unique_id = {{"\"id_1\"", true}};
  std::map<std::string, bool> by_date = {{"\"date_time_1_unit_id_1\"", false}};
  for (const char* c : {"devices", "equipments", "pending_message"}) {
    EXPECT_EQ(IndexesOf(raw, db, c), unique_id) << c;
  }
  for (const char* c : {"average_output_data_unit", "output_data_unit", "events"}) {
    EXPECT_EQ(IndexesOf(raw, db, c), by_date) << c;
  }
  for (const char* c :
       {"controller", "local_storage", "black_listed_tokens", "alerts", "gauge_list"}) {
    EXPECT_TRUE(IndexesOf(raw, db, c).empty()) << c;
  }
}

TEST(ContextStart, EmptyServerThenSecondStartGiveTheSameSchemaWithoutErrors) {
  test_support::RawMongo raw;
  std::string db = test_support::UniqueDbName("start");
  CaptureSink sink;
  auto first = InitDatabaseMongo("127.0.0.1", db);
  ASSERT_TRUE(first);
  ExpectFullSchema(raw, db);
  // Gives the second start something to lose: the count below would be 0 if starting again
  // recreated the collections.
  raw.Insert(db, "devices", BsonDoc().Text("id", "d1"));

  auto second = InitDatabaseMongo("127.0.0.1", db);
  ExpectFullSchema(raw, db);
  EXPECT_EQ(raw.Count(db, "devices"), 1);
  EXPECT_EQ(sink.Count(Level::Info, "DATABASE CONNECTED"), 2);
  EXPECT_TRUE(sink.MessagesUpTo(Level::Error).empty());
  EXPECT_EQ(second->GetDataBaseName(), db);
  raw.DropDatabase(db);
}

class ContextTest : public StoreTest {};

TEST_F(ContextTest, UniqueIdOnlyWhereTheIndexIs) {
  // Inserting through the client, not through the save methods, means that only an index can
  // refuse the duplicate.
  auto entry = static_cast<mongoCtx&>(*ctx).Client();
  for (const char* coll :
       {"devices", "equipments", "pending_message", "gauge_list", "controller", "events"}) {
    auto c = entry.GetCollection(db, coll);
    BsonDoc doc;
    doc.Text("id", "same");
    EXPECT_THAT(mongo::InsertOne(c, doc), IsOk()) << coll;
    // The same document again. Where id is not indexed this must succeed, which also shows that
    // each insert gets its own _id, as a repeated one would be refused everywhere.
    auto err = mongo::InsertOne(c, doc);
    bool unique = std::string(coll) == "devices" || std::string(coll) == "equipments" ||
                  std::string(coll) == "pending_message";
    EXPECT_EQ(bool(err), unique) << coll;
    if (unique) {
      EXPECT_TRUE(lib_util::IsDuplicateKey(err)) << err.message();
    }
  }
}

TEST_F(ContextTest, DeleteAllEmptiesNineCollectionsAndKeepsThree) {
  // Eleven collections plus "advices" make twelve; with one document in each, three must still
  // hold theirs afterwards and nine must be empty.
  std::vector<std::string> all = test_support::kCollections;
  all.push_back("advices");
  for (const std::string& c : all) raw.Insert(db, c, BsonDoc().Text("id", "x"));
  ctx->DeleteAll();
  for (const std::string& c : all) {
    bool kept = c == "controller" || c == "black_listed_tokens" || c == "advices";
    EXPECT_EQ(raw.Count(db, c), kept ? 1 : 0) << c;
  }
  // The collections are emptied, not dropped: names and indexes must still be there, or later
  // saves would lose their protection against duplicate ids.
  ExpectFullSchema(raw, db, /*with_advices=*/true);
}

TEST_F(ContextTest, NameGettersAndExportList) {
  EXPECT_EQ(ctx->GetUnitTableMongoName(), "equipments");
  EXPECT_EQ(ctx->GetAlarmsTableMongoName(), "alerts");
  EXPECT_EQ(ctx->GetEventsTableMongoName(), "events");
  EXPECT_EQ(ctx->GetOutputDataUnitTableName(), "output_data_unit");
  EXPECT_EQ(ctx->GetAverageOutputDataUnitTableName(), "average_output_data_unit");
  EXPECT_EQ(ctx->GetDataBaseName(), db);
  EXPECT_EQ(tablesName().size(), 11u);
  EXPECT_EQ(TablesDb(), test_support::kExportedCollections);
}

// MongoDB reads a leading dollar in a query key as an operator, so only that position is refused;
// "a$b" is an ordinary name.
TEST(FieldName, OperatorNamesAreRefused) {
  EXPECT_THAT(CheckFieldName("target_id"), IsOk());
  EXPECT_THAT(CheckFieldName("a$b"), IsOk());
  EXPECT_THAT(CheckFieldName("$where"), Not(IsOk()));
  EXPECT_THAT(CheckFieldName("$comment"), Not(IsOk()));
}

}  // namespace
}  // namespace data_save_test
