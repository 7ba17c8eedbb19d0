// The owning handles of mongo/: a bulk write and its one parsed reply, the
// pooled-client entry and a collection handle as they move, the database
// handle (its collections, their indexes and its drop, seen through test
// support) and the ping.
#include "adapters/data_save/mongo/bulk_write.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "adapters/data_save/mongo/client.h"
#include "adapters/data_save/mongo/requests.h"
#include "support/error_matchers.h"
#include "support/mongo_db.h"

using test_support::IsOk;
using testing::Not;

namespace data_save_test {

using data_save::mongo::BsonDoc;
using data_save::mongo::BulkWrite;
using data_save::mongo::ClientPool;
using data_save::mongo::Collection;
using data_save::mongo::Database;
using data_save::mongo::Drop;
using data_save::mongo::Entry;
using data_save::mongo::kMaxDocumentBytes;
using data_save::mongo::PingWithin;
using lib_util::IsDuplicateKey;

namespace {

using test_support::CollectionNames;
using test_support::DropDatabase;
using test_support::Indexes;
using test_support::RawMongo;

std::shared_ptr<ClientPool> TestPool(const std::string& host = "127.0.0.1") {
  auto [pool, err] =
      ClientPool::Create("mongodb://" + host + ":27017", std::chrono::milliseconds(5000));
  EXPECT_THAT(err, IsOk());
  return pool;
}

BsonDoc Item(const std::string& id, int32_t n) {
  BsonDoc d;
  d.Text("id", id).Int32("n", n);
  return d;
}

BsonDoc ById(const std::string& id) {
  BsonDoc d;
  d.Text("id", id);
  return d;
}

// A collection of the test's own database with a unique index on "id".
class BulkWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db =
        test_support::UniqueDbName(::testing::UnitTest::GetInstance()->current_test_info()->name());
    BsonDoc key;
    key.Int32("id", 1);
    BsonDoc spec;
    spec.Doc("key", key).Text("name", "id_1").Bool("unique", true);
    ASSERT_FALSE(CreateIndex(Coll(), spec));
  }
  void TearDown() override { raw.DropDatabase(db); }

  Collection Coll() const { return entry.GetCollection(db, "items"); }
  std::set<std::string> StoredIds() const {
    std::set<std::string> out;
    for (const auto& d : raw.Find(db, "items")) out.insert(test_support::ValueJson(d, "id"));
    return out;
  }

  RawMongo raw;
  std::shared_ptr<ClientPool> pool = TestPool();
  Entry entry = pool->Acquire();
  std::string db;
};

TEST_F(BulkWriteTest, OrderedBulkStopsAtTheFirstRefusedOperationAndNamesItsIndex) {
  raw.Insert(db, "items", Item("taken", 0));
  BulkWrite bulk(Coll(), /*ordered=*/true);
  for (const char* id : {"a", "b", "taken", "c", "taken"}) {
    ASSERT_THAT(bulk.InsertOne(Item(id, 1)), IsOk());
  }
  EXPECT_EQ(bulk.size(), 5u);
  auto [reply, err] = bulk.Execute();
  EXPECT_TRUE(IsDuplicateKey(err)) << err.message();
  EXPECT_FALSE(bulk.NothingSent());
  ASSERT_EQ(reply.write_errors.size(), 1u) << "nothing after the first refusal was tried";
  EXPECT_EQ(reply.write_errors[0].index, 2);
  EXPECT_TRUE(IsDuplicateKey(reply.write_errors[0].err)) << reply.write_errors[0].err.message();
  // What was applied is read back, not from reply.inserted: the test server
  // counts refused documents as inserted.
  EXPECT_EQ(StoredIds(), (std::set<std::string>{"\"a\"", "\"b\"", "\"taken\""}));
}

TEST_F(BulkWriteTest, UnorderedBulkReportsEveryRefusalByItsIndex) {
  raw.Insert(db, "items", Item("taken", 0));
  BulkWrite bulk(Coll(), /*ordered=*/false);
  for (const char* id : {"taken", "a", "taken", "b"})
    ASSERT_THAT(bulk.InsertOne(Item(id, 1)), IsOk());
  auto [reply, err] = bulk.Execute();
  EXPECT_THAT(err, Not(IsOk()));
  std::vector<int64_t> indexes;
  for (const auto& w : reply.write_errors) indexes.push_back(w.index);
  EXPECT_EQ(indexes, (std::vector<int64_t>{0, 2}));
  EXPECT_EQ(StoredIds(), (std::set<std::string>{"\"a\"", "\"b\"", "\"taken\""}));
}

TEST_F(BulkWriteTest, UpsertedIdsSitAtTheIndexOfTheirOperation) {
  raw.Insert(db, "items", Item("old1", 0));
  raw.Insert(db, "items", Item("old2", 0));
  BulkWrite bulk(Coll(), /*ordered=*/true);
  for (const char* id : {"old1", "new1", "old2", "new2"}) {
    ASSERT_FALSE(bulk.ReplaceOne(ById(id), Item(id, 7), /*upsert=*/true));
  }
  auto [reply, err] = bulk.Execute();
  ASSERT_THAT(err, IsOk());
  EXPECT_EQ(reply.matched, 2);
  EXPECT_EQ(reply.upserted, 2);
  EXPECT_TRUE(reply.write_errors.empty());
  std::map<int64_t, std::string> stored;  // index of the operation -> stored _id
  for (auto [index, id] : {std::pair<int64_t, const char*>{1, "new1"}, {3, "new2"}}) {
    auto docs = raw.Find(db, "items", ById(id));
    ASSERT_EQ(docs.size(), 1u);
    stored[index] = test_support::ValueJson(docs[0], "_id");
  }
  EXPECT_EQ(reply.upserted_ids, stored);
}

TEST_F(BulkWriteTest, RefusedAddsLeaveTheBulkAsItWasAndAnEmptyBulkSendsNothing) {
  BulkWrite bulk(Coll(), /*ordered=*/true);
  BsonDoc op;
  op.Int32("n", 1);
  BsonDoc with_operator;
  with_operator.Doc("$set", op);
  EXPECT_TRUE(bulk.ReplaceOne(ById("a"), with_operator, true)) << "a replacement holds no operator";
  BsonDoc unbuilt;
  unbuilt.Text(std::string("a\0b", 3), "v");
  EXPECT_EQ(bulk.ReplaceOne(unbuilt, Item("a", 1), true), unbuilt.error());
  EXPECT_EQ(bulk.InsertOne(unbuilt), unbuilt.error());
  EXPECT_EQ(bulk.size(), 0u);
  auto [reply, err] = bulk.Execute();
  EXPECT_THAT(err, IsOk());
  EXPECT_TRUE(StoredIds().empty());

  // One kind of operation per bulk: the first one added sets it.
  BulkWrite inserts(Coll(), /*ordered=*/true);
  ASSERT_THAT(inserts.InsertOne(Item("i", 1)), IsOk());
  EXPECT_THAT(inserts.ReplaceOne(ById("r"), Item("r", 1), true), Not(IsOk()));
  BulkWrite replaces(Coll(), /*ordered=*/true);
  ASSERT_THAT(replaces.ReplaceOne(ById("r"), Item("r", 1), true), IsOk());
  EXPECT_THAT(replaces.InsertOne(Item("i2", 1)), Not(IsOk()));
  EXPECT_EQ(inserts.size(), 1u);
  EXPECT_EQ(replaces.size(), 1u);
  ASSERT_THAT(inserts.Execute().second, IsOk());
  ASSERT_THAT(replaces.Execute().second, IsOk());
  EXPECT_EQ(StoredIds(), (std::set<std::string>{"\"i\"", "\"r\""}));
  raw.DropDatabase(db);

  // A moved bulk carries its operations; the moved-from one has none.
  BulkWrite first(Coll(), /*ordered=*/true);
  ASSERT_THAT(first.InsertOne(Item("moved", 1)), IsOk());
  BulkWrite second = std::move(first);
  EXPECT_EQ(first.size(), 0u);
  ASSERT_FALSE(second.Execute().second);
  EXPECT_EQ(StoredIds(), (std::set<std::string>{"\"moved\""}));
}

// A document over the server's limit is refused when added, as the server
// would store it (an insert gets the "_id" the driver adds); one at the
// limit is added. Nothing is sent.
TEST(BulkWriteLimit, ADocumentOverTheServersLimitIsRefusedWhenAdded) {
  auto pool = TestPool();
  auto entry = pool->Acquire();
  auto coll = entry.GetCollection("unused", "items");
  // A document of exactly `bytes` bytes: {"_id"?: "a", "pad": "xxx..."}.
  auto Doc = [](size_t bytes, bool with_id) {
    BsonDoc d;
    if (with_id) d.Text("_id", "a");
    size_t head = d.view()->len + 1 + 4 + 4 + 1;  // type, "pad\0", length, NUL
    d.Text("pad", std::string(bytes - head, 'x'));
    EXPECT_EQ(d.view()->len, bytes);
    return d;
  };
  struct Case {
    const char* name;
    bool insert;
    BsonDoc doc;
    bool added;
  } cases[] = {
      {"insert at the limit, with its _id", true, Doc(kMaxDocumentBytes, true), true},
      {"insert one byte over", true, Doc(kMaxDocumentBytes + 1, true), false},
      {"insert at the limit, without _id", true, Doc(kMaxDocumentBytes, false), false},
      {"insert that fits with the driver's _id", true, Doc(kMaxDocumentBytes - 17, false), true},
      {"replacement at the limit", false, Doc(kMaxDocumentBytes, false), true},
      {"replacement one byte over", false, Doc(kMaxDocumentBytes + 1, false), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BulkWrite bulk(coll, /*ordered=*/true);
    auto err = c.insert ? bulk.InsertOne(c.doc) : bulk.ReplaceOne(ById("a"), c.doc, true);
    EXPECT_EQ(!err, c.added) << err.message();
    EXPECT_EQ(bulk.size(), c.added ? 1u : 0u);
  }
}

TEST(BulkReplyParse, ReadsEveryPartOfAReply) {
  BsonDoc e0, e1, not_a_doc_holder, u0, wce;
  e0.Int32("index", 4).Int32("code", 11000).Text("errmsg", "dup");
  e1.Int64("index", 6).Int32("code", 121).Text("errmsg", "invalid");
  u0.Int32("index", 1).Text("_id", "x");
  wce.Int32("code", 64).Text("errmsg", "waiting for replication timed out");
  BsonDoc reply;
  reply.Int32("nInserted", 3)
      .Int32("nMatched", 2)
      .Int32("nModified", 1)
      .Int32("nUpserted", 1)
      .Int32("nRemoved", 5)
      .Array("writeErrors", {&e0, &e1})
      .Array("upserted", {&u0})
      .Array("writeConcernErrors", {&wce, &wce});
  auto [r, err] = BulkWrite::Parse(reply, 7);
  EXPECT_THAT(err, IsOk());
  EXPECT_EQ(r.inserted, 3);
  EXPECT_EQ(r.matched, 2);
  EXPECT_EQ(r.modified, 1);
  EXPECT_EQ(r.upserted, 1);
  EXPECT_EQ(r.deleted, 5);
  ASSERT_EQ(r.write_errors.size(), 2u);
  EXPECT_EQ(r.write_errors[0].index, 4);
  EXPECT_EQ(r.write_errors[0].err.message(), "dup");
  EXPECT_TRUE(IsDuplicateKey(r.write_errors[0].err));
  EXPECT_EQ(r.write_errors[1].index, 6);
  EXPECT_EQ(r.write_errors[1].err.code(), 121);
  EXPECT_EQ(r.upserted_ids, (std::map<int64_t, std::string>{{1, "\"x\""}}));
  EXPECT_EQ(r.write_concern_errors, 2u);
  EXPECT_EQ(r.write_concern_error.message(), "waiting for replication timed out");
  EXPECT_EQ(r.write_concern_error.code(), 64);

  auto [empty, empty_err] = BulkWrite::Parse(BsonDoc(), 1);
  EXPECT_THAT(empty_err, IsOk());
  EXPECT_EQ(empty.inserted, 0);
  EXPECT_TRUE(empty.write_errors.empty());
  EXPECT_TRUE(empty.upserted_ids.empty());
  EXPECT_EQ(empty.write_concern_errors, 0u);
  EXPECT_THAT(empty.write_concern_error, IsOk());
}

// Every index a reply gives must name an operation of the bulk; a reply
// with one that does not is not used.
TEST(BulkReplyParse, AnIndexOutsideTheBulkMakesTheReplyUnusable) {
  BsonDoc in_range, past_end, negative, without_index, upsert_past_end;
  in_range.Int32("index", 2).Int32("code", 11000).Text("errmsg", "dup");
  past_end.Int32("index", 3).Int32("code", 11000).Text("errmsg", "dup");
  negative.Int64("index", -1).Int32("code", 11000).Text("errmsg", "dup");
  without_index.Int32("code", 11000).Text("errmsg", "dup");
  upsert_past_end.Int32("index", 9).Text("_id", "x");
  struct Case {
    const char* name;
    const char* key;  // "writeErrors" or "upserted"
    const BsonDoc* item;
    bool usable;
  } cases[] = {
      {"write error in range", "writeErrors", &in_range, true},
      {"write error past the end", "writeErrors", &past_end, false},
      {"negative write-error index", "writeErrors", &negative, false},
      {"write error without index", "writeErrors", &without_index, false},
      {"upsert past the end", "upserted", &upsert_past_end, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BsonDoc reply;
    reply.Array(c.key, {c.item});
    auto [r, err] = BulkWrite::Parse(reply, 3);
    EXPECT_EQ(!err, c.usable) << err.message();
    if (!c.usable) {
      EXPECT_TRUE(r.write_errors.empty());
      EXPECT_TRUE(r.upserted_ids.empty());
    }
  }
  BsonDoc reply;
  reply.Array("writeErrors", {&in_range, &past_end});
  EXPECT_THAT(BulkWrite::Parse(reply, 3).second, Not(IsOk())) << "every index is checked";
}

// Two clients taken at once are never the same one: a client given back to
// the pool twice would be handed out twice.
TEST(EntryMove, AClientMovedTwiceGoesBackToItsPoolOnce) {
  auto pool = TestPool();
  const void* client = nullptr;  // the client's identity only
  {
    Entry a = pool->Acquire();
    client = a.get();
    Entry b(std::move(a));
    EXPECT_EQ(a.get(), nullptr);
    Entry c = pool->Acquire();
    c = std::move(b);  // c's own client goes back now, b's stays with c
    EXPECT_EQ(b.get(), nullptr);
    EXPECT_EQ(c.get(), client);
    ASSERT_FALSE(c.Ping()) << "the moved entry's client still works";
  }
  std::vector<Entry> taken;
  std::set<const void*> distinct;
  for (int i = 0; i < 4; ++i) {
    taken.push_back(pool->Acquire());
    distinct.insert(taken.back().get());
  }
  EXPECT_EQ(distinct.size(), taken.size());
}

// A collection handle moves and is assigned as the other handles: the handle
// moved into or assigned to works on the moved collection (the one it held
// before is freed), the moved-from handle holds none.
TEST(CollectionMove, AHandleMovedOrAssignedKeepsItsCollection) {
  auto pool = TestPool();
  auto entry = pool->Acquire();
  Collection a = entry.GetCollection("unused", "first");
  Collection b(std::move(a));
  EXPECT_EQ(a.get(), nullptr);
  Collection c = entry.GetCollection("unused", "second");
  c = std::move(b);
  EXPECT_EQ(b.get(), nullptr);
  EXPECT_EQ(c.Name(), "first");
  EXPECT_EQ(c.server(), entry.Server());
}

TEST(EntryPing, AnswersTheServerOrTheDriverError) {
  EXPECT_FALSE(TestPool()->Acquire().Ping());
  EXPECT_FALSE(TestPool()->Acquire().Ping(/*primary=*/true));
  // Nothing listens on this loopback address.
  auto [pool, err] =
      ClientPool::Create("mongodb://127.0.0.78:27017", std::chrono::milliseconds(200));
  ASSERT_THAT(err, IsOk());
  EXPECT_TRUE(IsUnreachable(pool->Acquire().Ping()));
  EXPECT_THAT(PingWithin("mongodb://127.0.0.78:27017", std::chrono::milliseconds(200)),
              Not(IsOk()));
  EXPECT_THAT(PingWithin("mongodb://127.0.0.1:27017", std::chrono::milliseconds(2000)), IsOk());
}

TEST(DatabaseHandle, CreatesACollectionOnceAndDropRemovesIt) {
  RawMongo raw;
  const std::string db = test_support::UniqueDbName("DatabaseHandle");
  auto pool = TestPool();
  auto entry = pool->Acquire();
  Database handle = entry.GetDatabase(db);
  EXPECT_FALSE(handle.CreateCollection("made"));
  EXPECT_TRUE(handle.CreateCollection("made")) << "it exists already";
  Database moved = std::move(handle);
  EXPECT_FALSE(moved.CreateCollection("other"));
  EXPECT_EQ(raw.CollectionNames(db).size(), 2u);
  EXPECT_FALSE(Drop(entry.GetCollection(db, "made")));
  EXPECT_EQ(raw.CollectionNames(db), (std::vector<std::string>{"other"}));
  raw.DropDatabase(db);
}

// What does not exist lists as empty, not as an error: a missing database has
// no collections, a missing collection no indexes, and dropping a missing
// database succeeds.
TEST(DatabaseHandle, ListsWhatExistsAndDropsTheWholeDatabase) {
  const std::string db = test_support::UniqueDbName("DatabaseLists");
  // Dropped again at the end, whatever happened: the test stand-in creates a
  // database on listCollections (MongoDB does not), so the final listing
  // would otherwise leave an empty one behind.
  struct DropAtEnd {
    const std::string& db;
    ~DropAtEnd() { RawMongo().DropDatabase(db); }
  } drop_at_end{db};
  auto pool = TestPool();
  auto entry = pool->Acquire();
  Database handle = entry.GetDatabase(db);
  auto [none, none_err] = CollectionNames(handle);
  EXPECT_THAT(none_err, IsOk());
  EXPECT_TRUE(none.empty());
  auto [no_index, no_index_err] = Indexes(entry.GetCollection(db, "items"));
  EXPECT_THAT(no_index_err, IsOk());
  EXPECT_TRUE(no_index.empty());
  EXPECT_THAT(DropDatabase(handle), IsOk()) << "a missing database";

  BsonDoc key, spec;
  key.Int32("id", 1);
  spec.Doc("key", key).Text("name", "id_1");
  ASSERT_THAT(CreateIndex(entry.GetCollection(db, "items"), spec), IsOk());
  ASSERT_THAT(handle.CreateCollection("other"), IsOk());
  auto [names, names_err] = CollectionNames(handle);
  EXPECT_THAT(names_err, IsOk());
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
            (std::set<std::string>{"items", "other"}));
  auto [indexes, indexes_err] = Indexes(entry.GetCollection(db, "items"));
  EXPECT_THAT(indexes_err, IsOk());
  std::set<std::string> index_names;
  for (const auto& idx : indexes) index_names.insert(test_support::ValueJson(idx, "name"));
  EXPECT_EQ(index_names, (std::set<std::string>{"\"_id_\"", "\"id_1\""}));

  EXPECT_THAT(DropDatabase(handle), IsOk());
  EXPECT_TRUE(CollectionNames(handle).first.empty()) << "every collection went with it";
}

}  // namespace
}  // namespace data_save_test
