#include "support/mongo_db.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>

namespace test_support {

std::string UniqueDbName(std::string_view hint) {
  static std::atomic<int> counter{0};
  std::string clean;
  for (char c : hint) {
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

std::vector<BsonDoc> RawMongo::Find(const std::string& db, const std::string& coll,
                                    const BsonDoc& filter) const {
  auto entry = pool_->Acquire();
  auto c = entry.GetCollection(db, coll);
  data_save::mongo::Cursor cursor(
      mongoc_collection_find_with_opts(c.get(), filter.view(), nullptr, nullptr));
  std::vector<BsonDoc> out;
  while (const bson_t* doc = cursor.Next()) out.emplace_back(doc);
  if (auto err = cursor.Err()) ADD_FAILURE() << "find: " << err.message();
  return out;
}

int64_t RawMongo::Count(const std::string& db, const std::string& coll,
                        const BsonDoc& filter) const {
  auto entry = pool_->Acquire();
  auto c = entry.GetCollection(db, coll);
  bson_error_t err;
  int64_t n = mongoc_collection_count_documents(c.get(), filter.view(), nullptr, nullptr, nullptr,
                                                &err);
  if (n < 0) ADD_FAILURE() << "count: " << err.message;
  return n;
}

void RawMongo::InsertMany(const std::string& db, const std::string& coll,
                          const std::vector<BsonDoc>& docs) const {
  auto entry = pool_->Acquire();
  auto c = entry.GetCollection(db, coll);
  const size_t kBatch = 1000;
  for (size_t start = 0; start < docs.size(); start += kBatch) {
    BsonDoc opts;
    opts.Bool("ordered", false);
    mongoc_bulk_operation_t* bulk =
        mongoc_collection_create_bulk_operation_with_opts(c.get(), opts.view());
    for (size_t i = start; i < docs.size() && i < start + kBatch; ++i) {
      mongoc_bulk_operation_insert(bulk, docs[i].view());
    }
    bson_error_t err;
    uint32_t ok = mongoc_bulk_operation_execute(bulk, nullptr, &err);
    mongoc_bulk_operation_destroy(bulk);
    if (!ok) {
      ADD_FAILURE() << "insert many: " << err.message;
      return;
    }
  }
}

void RawMongo::Insert(const std::string& db, const std::string& coll, const BsonDoc& doc) const {
  auto entry = pool_->Acquire();
  auto c = entry.GetCollection(db, coll);
  bson_error_t err;
  if (!mongoc_collection_insert_one(c.get(), doc.view(), nullptr, nullptr, &err)) {
    ADD_FAILURE() << "insert: " << err.message;
  }
}

std::vector<std::string> RawMongo::CollectionNames(const std::string& db) const {
  auto entry = pool_->Acquire();
  mongoc_database_t* d = mongoc_client_get_database(entry.get(), db.c_str());
  bson_error_t err;
  char** names = mongoc_database_get_collection_names_with_opts(d, nullptr, &err);
  std::vector<std::string> out;
  if (names) {
    for (char** p = names; *p; ++p) out.emplace_back(*p);
    bson_strfreev(names);
  } else {
    ADD_FAILURE() << "collection names: " << err.message;
  }
  mongoc_database_destroy(d);
  return out;
}

std::vector<BsonDoc> RawMongo::Indexes(const std::string& db, const std::string& coll) const {
  auto entry = pool_->Acquire();
  auto c = entry.GetCollection(db, coll);
  data_save::mongo::Cursor cursor(mongoc_collection_find_indexes_with_opts(c.get(), nullptr));
  std::vector<BsonDoc> out;
  while (const bson_t* doc = cursor.Next()) out.emplace_back(doc);
  return out;
}

void RawMongo::DropDatabase(const std::string& db) const {
  auto entry = pool_->Acquire();
  mongoc_database_t* d = mongoc_client_get_database(entry.get(), db.c_str());
  bson_error_t err;
  (void)mongoc_database_drop(d, &err);
  mongoc_database_destroy(d);
}

std::string ValueJson(const BsonDoc& doc, const char* key) {
  bson_iter_t it;
  if (!bson_iter_init_find(&it, doc.view(), key)) return "";
  return data_save::mongo::ValueJson(&it);
}

bson_type_t TypeOf(const BsonDoc& doc, const char* key) {
  bson_iter_t it;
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

}  // namespace test_support
