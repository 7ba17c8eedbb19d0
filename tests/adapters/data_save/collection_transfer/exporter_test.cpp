// One exported line: a text that is not UTF-8.
#include "adapters/data_save/collection_transfer/exporter.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "adapters/data_save/exportDataMongo.h"
#include "languages/language/language.h"
#include "lib_util/log/capture_sink.h"
#include "support/mongo_db.h"

namespace data_save_test {

namespace transfer = data_save::transfer;
using data_save::transfer::AppendExportLine;
namespace {

using lib_util::log::CaptureSink;
using lib_util::log::Level;
using test_support::BsonDoc;
using transfer::AppendExportLine;

// The test server stores texts that are not UTF-8 with U+FFFD already in
// place (MongoDB keeps their bytes), so the line of such a document is
// checked here without it.
TEST(ExportLine, ATextThatIsNotUtf8IsWrittenWithUFFFDAndLoggedWithTheDocumentsId) {
  struct Case {
    const char* name;
    void (*append_id)(bson_t*);
    std::string id_json;  // what the log names
    int replaced;
  };
  // clang-format off
  const Case cases[] = {
      {"object id",
       [](bson_t* b) {
         bson_oid_t oid;
         bson_oid_init_from_string(&oid, "65e1a7000000000000000001");
         bson_append_oid(b, "_id", -1, &oid);
       }, R"(_id {"$oid":"65e1a7000000000000000001"})", 2},
      {"text id, itself not UTF-8",
       [](bson_t* b) { bson_append_utf8(b, "_id", -1, "d\xe9v", -1); }, "_id \"d\xEF\xBF\xBDv\"",
       3},
      {"no id", [](bson_t*) {}, "number 7", 2},
  };
  // clang-format on
  for (const auto& c : cases) {
    test_support::BsonDoc doc;
    c.append_id(doc.get());
    bson_append_utf8(doc.get(), "name", -1, "Chambre froide \xe9t\xe9", -1);
    bson_append_int32(doc.get(), "n", -1, 1);
    CaptureSink sink;
    std::string line = "before\n";

    EXPECT_FALSE(AppendExportLine(doc.view(), 7, line)) << c.name;

    EXPECT_EQ(line.substr(line.find("\"name\"")),
              "\"name\":\"Chambre froide \xEF\xBF\xBDt\xEF\xBF\xBD\",\"n\":1}\n")
        << c.name;
    EXPECT_EQ(sink.Messages(Level::Warn),
              std::vector<std::string>{"document " + c.id_json +
                                       ": text not valid UTF-8, written with U+FFFD in place of " +
                                       std::to_string(c.replaced) + " bad sequence(s)"})
        << c.name;
  }
  test_support::BsonDoc valid;
  bson_append_utf8(valid.get(), "_id", -1, "x", -1);
  bson_append_utf8(valid.get(), "name", -1, "caf\xc3\xa9", -1);
  CaptureSink sink;
  std::string line;
  EXPECT_FALSE(AppendExportLine(valid.view(), 1, line));
  EXPECT_EQ(line, "{\"_id\":\"x\",\"name\":\"caf\xc3\xa9\"}\n");
  EXPECT_TRUE(sink.Messages(Level::Warn).empty());
}

}  // namespace
}  // namespace data_save_test
