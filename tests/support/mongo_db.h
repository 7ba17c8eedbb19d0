// Direct access to the test database server (127.0.0.1:27017 unless told
// otherwise), for seeding and inspecting documents beside the code under test,
// and a per-test database name so tests never see each other's data.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/data_save/mongo/bson_doc.h"
#include "adapters/data_save/mongo/client.h"
#include "lib_util/error.h"

namespace test_support {

using data_save::mongo::BsonDoc;

// The collections of a controller database, as a persistence context creates
// them at start ("advices" comes only with its first insert).
inline const std::vector<std::string> kCollections = {"controller",
                                                      "devices",
                                                      "equipments",
                                                      "average_output_data_unit",
                                                      "output_data_unit",
                                                      "events",
                                                      "local_storage",
                                                      "black_listed_tokens",
                                                      "pending_message",
                                                      "alerts",
                                                      "gauge_list"};
// The collections a configuration export writes to the USB key, in its order.
inline const std::vector<std::string> kExportedCollections = {"controller",
                                                              "equipments",
                                                              "devices",
                                                              "events",
                                                              "average_output_data_unit",
                                                              "output_data_unit",
                                                              "gauge_list"};

// A database name unique to this process and call, starting with the hint
// (e.g. the test's name), at most 60 characters.
std::string UniqueDbName(std::string_view hint);

class RawMongo {
 public:
  explicit RawMongo(const std::string& host = "127.0.0.1");

  std::vector<BsonDoc> Find(const std::string& db,
                            const std::string& coll,
                            const BsonDoc& filter = BsonDoc()) const;
  int64_t Count(const std::string& db,
                const std::string& coll,
                const BsonDoc& filter = BsonDoc()) const;
  // Inserts in unordered batches; fails the test on error.
  void InsertMany(const std::string& db,
                  const std::string& coll,
                  const std::vector<BsonDoc>& docs) const;
  void Insert(const std::string& db, const std::string& coll, const BsonDoc& doc) const;
  std::vector<std::string> CollectionNames(const std::string& db) const;
  // The index documents of a collection (listIndexes).
  std::vector<BsonDoc> Indexes(const std::string& db, const std::string& coll) const;
  void DropDatabase(const std::string& db) const;

 private:
  std::shared_ptr<data_save::mongo::ClientPool> pool_;
};

// Reads one key of a document as relaxed JSON text of its value ("" when
// absent), and the BSON type of a key (BSON_TYPE_EOD when absent).
std::string ValueJson(const BsonDoc& doc, const char* key);
bson_type_t TypeOf(const BsonDoc& doc, const char* key);
// The keys of a document in order.
std::vector<std::string> Keys(const BsonDoc& doc);

// Listings and a drop on the library's handles that only tests use, so the
// library does not ship them. Errors are the driver's (ToError).
//
// The names of the database's collections, in the server's order; empty
// without error for a database that does not exist.
lib_util::Result<std::vector<std::string>> CollectionNames(const data_save::mongo::Database& db);
// Drops the database and every collection in it. Empty on success (also when
// it did not exist).
lib_util::Error DropDatabase(const data_save::mongo::Database& db);
// The collection's index documents (listIndexes), in the server's order;
// empty without error for a collection that does not exist.
lib_util::Result<std::vector<BsonDoc>> Indexes(const data_save::mongo::Collection& c);

}  // namespace test_support
