/*
 * Seeds, reads and drops test databases through a client pool of the test's own. RawMongo acquires
 * a client for each operation and reports driver errors as test failures, except in Indexes and
 * DropDatabase, which ignore them. The free functions that take a database or collection handle
 * wrap the driver's raw calls and return the error to their caller instead.
 */
#include "support/mongo_db.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>

#include "adapters/data_save/mongo/bulk_write.h"
#include "adapters/data_save/mongo/requests.h"

namespace test_support {

// The pid separates test processes running side by side, and the atomic counter separates calls
// within one, even from several threads. With ten digits at most in either number the length is 2
// + 36 + 1 + 10 + 1 + 10 = 60.
std::string UniqueDbName(std::string_view hint) {
  static std::atomic<int> counter{0};
  std::string clean;
  for (char c : hint) {
    // The cast is needed because isalnum is undefined for negative values, which plain char can
    // hold. A hint such as "Save/case.1" becomes "Save_case_1".
    clean += (std::isalnum(static_cast<unsigned char>(c)) || c == '_') ? c : '_';
  }
  if (clean.size() > 36) clean.resize(36);
  return "t_" + clean + "_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
}

RawMongo::RawMongo(const std::string& host) {
  auto [pool, err] = data_save::mongo::ClientPool::Create("mongodb://" + host + ":27017",
                                                          std::chrono::milliseconds(5000));
  if (err) ADD_FAILURE() << "test client: " << err.message();
  pool_ = pool;
}

std::vector<BsonDoc> RawMongo::Find(const std::string& db,
                                    const std::string& coll,
                                    const BsonDoc& filter) const {
  // Declared first and so destroyed last: the collection and the cursor obtained through this
  // entry are gone before it is.
  auto entry = pool_->Acquire();
  auto c = entry.GetCollection(db, coll);
  data_save::mongo::Cursor cursor = c.Find(filter, BsonDoc());
  std::vector<BsonDoc> out;
  while (data_save::mongo::DocView doc = cursor.Next()) out.emplace_back(doc);
  // The end of the loop does not tell an exhausted cursor from a failed one, so the error is asked
  // for afterwards. Documents read before a failure are still returned.
  if (auto err = cursor.Err()) ADD_FAILURE() << "find: " << err.message();
  return out;
}

int64_t RawMongo::Count(const std::string& db,
                        const std::string& coll,
                        const BsonDoc& filter) const {
  auto entry = pool_->Acquire();
  auto [n, err] = data_save::mongo::CountDocuments(entry.GetCollection(db, coll), filter);
  if (err) {
    ADD_FAILURE() << "count: " << err.message();
    // No real count is negative, so a caller's comparison cannot pass by accident after a failed
    // count.
    return -1;
  }
  return n;
}

void RawMongo::InsertMany(const std::string& db,
                          const std::string& coll,
                          const std::vector<BsonDoc>& docs) const {
  auto entry = pool_->Acquire();
  auto c = entry.GetCollection(db, coll);
  const size_t kBatch = 1000;
  // 2500 documents go out as batches of 1000, 1000 and 500. An empty vector creates no batch,
  // which matters because the driver rejects a bulk write without operations.
  for (size_t start = 0; start < docs.size(); start += kBatch) {
    data_save::mongo::BulkWrite bulk(c, /*ordered=*/false);
    for (size_t i = start; i < docs.size() && i < start + kBatch; ++i) {
      if (auto err = bulk.InsertOne(docs[i])) {
        ADD_FAILURE() << "insert many: " << err.message();
        return;
      }
    }
    // A failed batch ends the whole insert; batches executed before it stay in the database.
    if (auto err = bulk.Execute().second) {
      ADD_FAILURE() << "insert many: " << err.message();
      return;
    }
  }
}

void RawMongo::Insert(const std::string& db, const std::string& coll, const BsonDoc& doc) const {
  auto entry = pool_->Acquire();
  if (auto err = data_save::mongo::InsertOne(entry.GetCollection(db, coll), doc)) {
    ADD_FAILURE() << "insert: " << err.message();
  }
}

std::vector<std::string> RawMongo::CollectionNames(const std::string& db) const {
  auto entry = pool_->Acquire();
  // The qualification is needed: inside the class, the member of the same name hides the free
  // function.
  auto [names, err] = test_support::CollectionNames(entry.GetDatabase(db));
  if (err) ADD_FAILURE() << "collection names: " << err.message();
  return names;
}

std::vector<BsonDoc> RawMongo::Indexes(const std::string& db, const std::string& coll) const {
  auto entry = pool_->Acquire();
  // A failed listing reads as no index, which the callers' checks then report.
  return test_support::Indexes(entry.GetCollection(db, coll)).first;
}

void RawMongo::DropDatabase(const std::string& db) const {
  auto entry = pool_->Acquire();
  // Cleanup: a database that cannot be dropped fails no test of its own.
  (void)test_support::DropDatabase(entry.GetDatabase(db));
}

std::string ValueJson(const BsonDoc& doc, const char* key) {
  bson_iter_t it;
  // The lookup covers the document's top level and is case-sensitive; a dotted key is not followed
  // into subdocuments.
  if (!bson_iter_init_find(&it, doc.view(), key)) return "";
  return data_save::mongo::ValueJson(&it);
}

bson_type_t TypeOf(const BsonDoc& doc, const char* key) {
  bson_iter_t it;
  // BSON_TYPE_EOD is the end marker and not the type of a stored value, so it can stand for an
  // absent key.
  if (!bson_iter_init_find(&it, doc.view(), key)) return BSON_TYPE_EOD;
  return bson_iter_type(&it);
}

std::vector<std::string> Keys(const BsonDoc& doc) {
  std::vector<std::string> out;
  bson_iter_t it;
  if (bson_iter_init(&it, doc.view())) {
    while (bson_iter_next(&it)) out.emplace_back(bson_iter_key(&it));
  }
  return out;
}

lib_util::Result<std::vector<std::string>> CollectionNames(const data_save::mongo::Database& db) {
  bson_error_t err;
  char** names = mongoc_database_get_collection_names_with_opts(db.get(), nullptr, &err);
  // The driver fills err on failure, so it is read in this branch alone.
  if (!names) return {{}, data_save::mongo::ToError(err)};
  std::vector<std::string> out;
  for (char** p = names; *p; ++p) out.emplace_back(*p);
  // The array and its strings belong to the caller. They are copied into out first, then freed
  // together here.
  bson_strfreev(names);
  return {std::move(out), lib_util::Error()};
}

lib_util::Error DropDatabase(const data_save::mongo::Database& db) {
  bson_error_t err;
  if (!mongoc_database_drop(db.get(), &err)) return data_save::mongo::ToError(err);
  return {};
}

lib_util::Result<std::vector<BsonDoc>> Indexes(const data_save::mongo::Collection& c) {
  data_save::mongo::Cursor cursor(mongoc_collection_find_indexes_with_opts(c.get(), nullptr));
  std::vector<BsonDoc> out;
  while (data_save::mongo::DocView doc = cursor.Next()) out.emplace_back(doc);
  // An error midway is returned together with the index documents read before it.
  lib_util::Error err = cursor.Err();
  return {std::move(out), std::move(err)};
}

}  // namespace test_support
