// The configuration import on a real server: file names from the serial
// number, missing files, refused documents, bad lines and the collected
// failures.
#include "adapters/data_save/importDataMongo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "adapters/data_save/collection_transfer/importer.h"
#include "lib_util/log/capture_sink.h"
#include "support/error_matchers.h"
#include "support/private_server.h"
#include "transfer_fixture.h"

using test_support::IsOk;
using testing::Not;

namespace data_save_test {

namespace transfer = data_save::transfer;
using data_save::handleImport;
using data_save::ImportTable;
using data_save::TablesDb;
namespace {

using lib_util::Error;
using lib_util::log::CaptureSink;
using lib_util::log::Level;

// Searching backwards from position 0 can match only at the start of a message, so a prefix that
// occurs later in the text does not count. The order of logging is kept, which the comparisons of
// whole lists below rely on.
std::vector<std::string> WithPrefix(const std::vector<std::string>& messages,
                                    const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& m : messages) {
    if (m.rfind(prefix, 0) == 0) out.push_back(m);
  }
  return out;
}

class ImportTest : public TransferTest {
 protected:
  // ImportConfig takes the serial number for its file names from the saved controller, so this has
  // to run first. A failed ASSERT leaves only this helper, and the test body would go on.
  void SetSerial(const std::string& serial) {
    entities::ControllerConfig c;
    c.Device.SerialNumber = serial;
    ASSERT_THAT(ctx->SaveController(c), IsOk());
  }
};

TEST_F(ImportTest, AKeyWithoutFilesReadsTheSevenNamesInOrderAndIsNoError) {
  SetSerial("S");
  CaptureSink sink;

  EXPECT_THAT(ctx->ImportConfig(*system), IsOk());

  EXPECT_TRUE(sink.Has(Level::Info,
                       "Data Import = [controller equipments devices events "
                       "average_output_data_unit output_data_unit gauge_list]"));
  std::vector<std::string> starts, missing;
  for (const auto& name : TablesDb()) {
    starts.push_back("start to import the data in file:" + KeyFile("S", name) + " to:" + db + "." +
                     name);
    missing.push_back("Error: File does not exist:" + KeyFile("S", name));
  }
  // Comparing whole lists checks the order too, and shows that a missing file adds no error line
  // beyond its own.
  EXPECT_EQ(WithPrefix(sink.Messages(Level::Info), "start to import"), starts);
  EXPECT_EQ(sink.Messages(Level::Error), missing);
  EXPECT_TRUE(system->Calls().empty()) << "the mount is not consulted";
}

TEST_F(ImportTest, DocumentsAlreadyThereCountAsFailedAndTheImportGoesOn) {
  WriteFile(KeyFile("S", "equipments"),
            "{\"_id\":1,\"id\":\"u1\"}\n"
            "{\"_id\":2,\"id\":\"u2\"}\n");
  ASSERT_THAT(ImportTable(*ctx, "equipments", "S"), IsOk());
  // Same "_id" twice, and a new "_id" with an "id" the unique index already holds.
  WriteFile(KeyFile("S", "equipments"),
            "{\"_id\":1,\"id\":\"u1\"}\n"
            "{\"_id\":3,\"id\":\"u2\"}\n"
            "{\"_id\":2,\"id\":\"u2\"}\n"
            "{\"_id\":4,\"id\":\"u4\"}\n");
  CaptureSink sink;

  EXPECT_THAT(ImportTable(*ctx, "equipments", "S"), IsOk());

  EXPECT_TRUE(sink.Has(Level::Info, "Imported 1 document(s) successfully, 3 failed."))
      << testing::PrintToString(sink.Messages(Level::Info));
  EXPECT_EQ(raw.Count(db, "equipments"), 3);
}

TEST_F(ImportTest, EverythingAlreadyThereInsertsNothingAndIsNoError) {
  SetSerial("S");
  std::string text;
  // The explicit "_id" is what makes the second import collide; without it the three documents
  // would be stored again under new ids.
  for (int i = 0; i < 3; ++i) text += "{\"_id\":" + std::to_string(i) + ",\"code\":1}\n";
  WriteFile(KeyFile("S", "events"), text);
  ASSERT_THAT(ctx->ImportConfig(*system), IsOk());
  CaptureSink sink;

  EXPECT_THAT(ctx->ImportConfig(*system), IsOk());

  EXPECT_TRUE(sink.Has(Level::Info, "Imported 0 document(s) successfully, 3 failed."));
  EXPECT_EQ(raw.Count(db, "events"), 3);
}

// Each refused line is logged with its number and fails its collection;
// the import goes on to the end of the file, every good line imported. A
// duplicate "_id" is a counted failure and no error.
TEST_F(ImportTest, EachRefusedLineFailsItsCollectionAndTheImportGoesOn) {
  // The filler alone is as long as the cap, and the 9 bytes of JSON around it put the line over.
  const std::string too_long =
      "{\"id\":\"" + std::string(transfer::kMaxImportLineBytes, 'x') + "\"}";
  // The padding alone uses up the size allowed for a document, yet the line stays well under the
  // 33554432 bytes a line may have. It is therefore read whole and refused as a document, not as a
  // line.
  const std::string too_large =
      "{\"id\":\"big\",\"pad\":\"" + std::string(transfer::kMaxDocumentBytes, 'x') + "\"}";
  struct Case {
    const char* name;
    std::string text;
    bool fails;
    std::vector<std::string> refused;  // the start of each refusal line
    std::string counts;
    std::vector<std::string> stored;  // the "id" of every document stored
  };
  const Case cases[] = {
      {"good lines, a blank one",
       "{\"id\":\"e1\"}\n\n{\"id\":\"e2\"}\r\n",
       false,
       {},
       "Imported 2 document(s) successfully, 0 failed.",
       {"e1", "e2"}},
      {"a duplicate _id",
       "{\"_id\":1,\"id\":\"e1\"}\n{\"_id\":1,\"id\":\"again\"}\n{\"_id\":2,\"id\":\"e2\"}\n",
       false,
       {},
       "Imported 2 document(s) successfully, 1 failed.",
       {"e1", "e2"}},
      {"a line that does not parse",
       "{\"id\":\"e1\"}\n{\"id\": \n{\"id\":\"e3\"}\n",
       true,
       {"line 2: refused: "},
       "Imported 2 document(s) successfully, 1 failed.",
       {"e1", "e3"}},
      {"a line over the cap",
       "{\"id\":\"e1\"}\n" + too_long + "\n{\"id\":\"e3\"}\n",
       true,
       {"line 2: refused: the line is longer than 33554432 bytes"},
       "Imported 2 document(s) successfully, 1 failed.",
       {"e1", "e3"}},
      {"a document over 16 MiB",
       "{\"id\":\"e1\"}\n" + too_large + "\n{\"id\":\"e3\"}",
       true,
       {"line 2: refused: the document is larger than 16777216 bytes"},
       "Imported 2 document(s) successfully, 1 failed.",
       {"e1", "e3"}},
      {"refusals around a duplicate",
       "{\"_id\":1,\"id\":\"e1\"}\n[1,2]\n{\"_id\":1,\"id\":\"again\"}\n{\"id\":\"e4\"} x\n"
       "{\"_id\":5,\"id\":\"e5\"}\n",
       true,
       {"line 2: refused: ", "line 4: refused: "},
       "Imported 2 document(s) successfully, 3 failed.",
       {"e1", "e5"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own collection, because the cases reuse the same "_id" values and would
    // otherwise meet each other's documents as duplicates.
    const std::string collection = "lines" + std::to_string(++n);
    WriteFile(KeyFile("S", collection), c.text);
    CaptureSink sink;

    Error err = ImportTable(*ctx, collection, "S");

    EXPECT_EQ(err.message(), c.fails ? "error is~encountered" : "");
    auto refusals = WithPrefix(sink.Messages(Level::Error), "line ");
    // This has to stop on a mismatch, since the loop below indexes c.refused by the number of
    // refusals found.
    ASSERT_EQ(refusals.size(), c.refused.size()) << testing::PrintToString(refusals);
    for (size_t i = 0; i < refusals.size(); ++i) {
      EXPECT_EQ(refusals[i].rfind(c.refused[i], 0), 0u) << refusals[i];
    }
    EXPECT_EQ(WithPrefix(sink.Messages(Level::Info), "Imported "),
              std::vector<std::string>{c.counts});
    // With nothing refused, this looks for a summary of "0 line(s) refused" and expects not to
    // find it.
    EXPECT_EQ(sink.Has(Level::Error,
                       "Error importing documents: " + std::to_string(c.refused.size()) +
                           " line(s) refused"),
              c.fails);
    std::vector<std::string> stored;
    for (const auto& d : raw.Find(db, collection)) {
      bson_iter_t it;
      if (bson_iter_init_find(&it, d.view(), "id")) stored.push_back(bson_iter_utf8(&it, nullptr));
    }
    // The find asks for no order, so the ids are sorted to match the ascending lists in the cases.
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, c.stored);
  }
}

TEST_F(ImportTest, ARefusedLineShowsItsCollectionFailedAndTheOthersStillRun) {
  SetSerial("S");
  WriteFile(KeyFile("S", "events"), "{\"id\":\"e1\"}\n{\"id\": \n{\"id\":\"e3\"}\n");
  WriteFile(KeyFile("S", "gauge_list"), "{\"id\":\"g1\"}\n");
  CaptureSink sink;

  Error err = ctx->ImportConfig(*system);

  EXPECT_EQ(err.message(), "import errors: events: error is~encountered");
  EXPECT_EQ(raw.Count(db, "events"), 2);
  EXPECT_EQ(raw.Count(db, "gauge_list"), 1) << "the next collections still run";
  EXPECT_TRUE(sink.Has(Level::Error, "events: error is~encountered"));
}

// The server goes away after the importer connected: the documents sent
// count as failed, not imported, and the collection fails.
TEST_F(ImportTest, ABatchCutByALostServerCountsAsFailed) {
  // The test stops its server, so it needs one that no other test uses; where none can be started
  // it is skipped with the reason.
  if (auto why = test_support::PrivateServer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  auto data = std::filesystem::path(dir) / "server";
  test_support::PrivateServer server("127.0.0.93", data.string());
  ASSERT_EQ(server.Start(), "");
  WriteFile(KeyFile("S", "events"), "{\"id\":\"e1\"}\n{\"id\":\"e2\"}\n{\"id\":\"e3\"}\n");
  // The importer must be created while the server still runs, so that the loss hits
  // ImportDocuments and not the setup.
  auto [importer, setup] = transfer::Importer::Create({"events", db, KeyFile("S", "events")},
                                                      "mongodb://127.0.0.93:27017");
  ASSERT_FALSE(setup) << setup.message;
  server.Stop();

  auto [imported, failed, err] = importer->ImportDocuments();

  // The three documents fit in one batch, and losing it moves all of them to the failed count, so
  // 0 + 3 still accounts for every line of the file.
  EXPECT_EQ(imported, 0);
  EXPECT_EQ(failed, 3);
  EXPECT_TRUE(lib_util::IsUnreachable(err)) << err.message();
}

TEST_F(ImportTest, TwoFailuresAreJoinedBySemicolons) {
  SetSerial("S");
  WriteFile(KeyFile("S", "devices"), "not json\n");
  WriteFile(KeyFile("S", "events"), "[1, 2]\n");

  Error err = ctx->ImportConfig(*system);

  // Either order of the two collections is accepted; what is fixed is the prefix, the "; " between
  // them and that each is named.
  EXPECT_TRUE(err.message() ==
                  "import errors: devices: error is~encountered; events: error is~encountered" ||
              err.message() ==
                  "import errors: events: error is~encountered; devices: error is~encountered")
      << err.message();
}

TEST_F(ImportTest, ASerialNumberThatLeavesTheKeyReadsNoFile) {
  // This file lies outside the key's directory, where the serial number "../x" would lead if it
  // went into the path unchecked. Importing it would raise the controller count below from 1 to 2.
  WriteFile(dir + "/x-controller.json", "{\"_id\":\"planted\"}\n");
  // The explicit length 3 keeps the zero byte and the "x" after it; built from the literal alone,
  // the string would end at "S" and be an ordinary serial number.
  for (const std::string& serial :
       {std::string("../x"), std::string("a/b"), std::string("S\0x", 3)}) {
    SetSerial(serial);
    CaptureSink sink;

    // The message names no collection, because the serial number is refused once for the whole
    // import, before the first file is started.
    EXPECT_EQ(ctx->ImportConfig(*system).message(), "import errors: invalid serial number");

    EXPECT_FALSE(sink.AnyContains("start to import"));
    EXPECT_EQ(raw.Count(db, "controller"), 1) << "only the controller saved here";
    EXPECT_THAT(ImportTable(*ctx, "controller", serial), Not(IsOk()))
        << "refused by the table import too";
  }
}

TEST_F(ImportTest, AnEmptySerialNumberReadsTheFilesNamedWithout) {
  SetSerial("");
  WriteFile(KeyFile("", "gauge_list"), "{\"id\":\"g1\"}\n");

  EXPECT_THAT(ctx->ImportConfig(*system), IsOk());

  EXPECT_EQ(raw.Count(db, "gauge_list"), 1);
}

TEST_F(ImportTest, ACollectionNameThatIsNoFileNamePartIsRefused) {
  for (const std::string& name : {std::string(), std::string("../controller")}) {
    CaptureSink sink;
    EXPECT_THAT(ImportTable(*ctx, name, "S"), Not(IsOk())) << name;
    EXPECT_FALSE(sink.AnyContains("start to import"));
  }
}

TEST_F(ImportTest, AFileThatCannotBeReadIsAFailure) {
  // A directory in place of the file exists, so this is not the missing file that the import
  // passes over without an error.
  std::filesystem::create_directory(KeyFile("S", "events"));
  CaptureSink sink;

  EXPECT_EQ(ImportTable(*ctx, "events", "S").message(), "error is~encountered");
  EXPECT_EQ(WithPrefix(sink.Messages(Level::Error), "Error importing documents: ").size(), 1u);
}

TEST_F(ImportTest, CommandLinesTheFacilityDoesNotKnowFailParsing) {
  const std::vector<std::vector<std::string>> bad = {
      {"-c", "events", "-d", db, "--file=x.json", "--type=csv"},
      {"-c", "events", "-d", db, "--file=x.json", "--drop"},
      {"-c", "events", "-d", db},
      {"-c", "events", "-d", db, "x.json"},
      {"-c", "events", "--file=x.json"},
  };
  for (const auto& args : bad) {
    CaptureSink sink;
    EXPECT_EQ(handleImport(args).message(), "error is~encountered");
    auto errors = sink.Messages(Level::Error);
    // One error line means that nothing is tried after the parsing failed; the check also guards
    // errors[0] below.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Failed to parse MongoDB import options: ", 0), 0u) << errors[0];
  }
}

}  // namespace
}  // namespace data_save_test
