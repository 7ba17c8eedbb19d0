// The import across its batch boundaries (1000 documents, 8 MiB) and past its
// limits (a line longer than it reads, a document larger than the server
// takes), on a real server: the counts are exact and every document of the
// file is stored once.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "adapters/data_save/collection_transfer/importer.h"
#include "adapters/data_save/importDataMongo.h"
#include "lib_util/log/capture_sink.h"
#include "support/error_matchers.h"
#include "transfer_fixture.h"

using test_support::IsOk;

namespace data_save_test {

namespace transfer = data_save::transfer;
using data_save::ImportTable;
using data_save::mongo::kMaxDocumentBytes;
using data_save::transfer::kMaxImportLineBytes;
namespace {

using lib_util::log::CaptureSink;
using lib_util::log::Level;
using transfer::kMaxDocumentBytes;
using transfer::kMaxImportLineBytes;

const char* const kCollection = "bulk";

// One line per document {"n":<n>,"pad":"<pad bytes>"}; no "_id", so a batch
// sent twice would store its documents twice.
std::string Line(int n, size_t pad = 0) {
  return "{\"n\":" + std::to_string(n) + ",\"pad\":\"" + std::string(pad, 'p') + "\"}\n";
}

class ImportScaleTest : public TransferTest {
 protected:
  // Writes the file, imports it, and answers the import's result and the
  // info line with the counts ("" when there is none).
  std::pair<lib_util::Error, std::string> Import(const std::string& text) {
    WriteFile(KeyFile("S", kCollection), text);
    return ImportWritten();
  }

  // The same for the file already written.
  std::pair<lib_util::Error, std::string> ImportWritten() {
    sink = std::make_unique<CaptureSink>();
    auto err = ImportTable(*ctx, kCollection, "S");
    std::string counts;
    for (const auto& m : sink->Messages(Level::Info)) {
      if (m.rfind("Imported ", 0) == 0) counts = m;
    }
    return {err, counts};
  }

  // How many stored documents hold each value of "n".
  std::map<int, int> StoredNumbers() {
    std::map<int, int> seen;
    for (const auto& d : raw.Find(db, kCollection)) {
      bson_iter_t it;
      if (bson_iter_init_find(&it, d.view(), "n") && BSON_ITER_HOLDS_INT32(&it)) {
        ++seen[bson_iter_int32(&it)];
      } else {
        ++seen[-1];
      }
    }
    return seen;
  }

  // Expects every number of `numbers` stored exactly once, and nothing else.
  void ExpectStoredOnce(const std::vector<int>& numbers) {
    std::map<int, int> expected;
    for (int n : numbers) expected[n] = 1;
    auto seen = StoredNumbers();
    EXPECT_EQ(seen.size(), expected.size());
    EXPECT_TRUE(seen == expected) << "documents lost or stored twice";
  }

  std::unique_ptr<CaptureSink> sink;
};

std::vector<int> Range(int from, int to) {
  std::vector<int> out;
  for (int n = from; n < to; ++n) out.push_back(n);
  return out;
}

TEST_F(ImportScaleTest, ManyBatchesByCountAreStoredOnceWithExactCounts) {
  std::string text;
  for (int n = 0; n < 2500; ++n) text += Line(n);

  auto [err, counts] = Import(text);

  EXPECT_THAT(err, IsOk());
  EXPECT_EQ(counts, "Imported 2500 document(s) successfully, 0 failed.");
  ExpectStoredOnce(Range(0, 2500));
}

TEST_F(ImportScaleTest, RefusedDocumentsOnBothSidesOfABatchBoundaryCountExactly) {
  // "_id" 0..1999; lines 1000 and 1001 (the last of the first batch, the
  // first of the second) and the last line repeat ids already sent.
  std::string text;
  for (int n = 0; n < 2000; ++n) {
    if (n == 999 || n == 1000) text += "{\"_id\":5,\"n\":-5}\n";
    text += "{\"_id\":" + std::to_string(n) + ",\"n\":" + std::to_string(n) + "}\n";
  }
  text += "{\"_id\":1500,\"n\":-1500}\n";

  auto [err, counts] = Import(text);

  EXPECT_THAT(err, IsOk());
  EXPECT_EQ(counts, "Imported 2000 document(s) successfully, 3 failed.");
  ExpectStoredOnce(Range(0, 2000));
}

TEST_F(ImportScaleTest, MoreThanABatchOfBytesIsStoredOnceWithExactCounts) {
  // 120 documents of 100 kB: about 12 MB, past the 8 MiB of one batch.
  std::string text;
  for (int n = 0; n < 120; ++n) text += Line(n, 100000);
  ASSERT_GT(text.size(), transfer::kImportBatchBytes);

  auto [err, counts] = Import(text);

  EXPECT_THAT(err, IsOk());
  EXPECT_EQ(counts, "Imported 120 document(s) successfully, 0 failed.");
  ExpectStoredOnce(Range(0, 120));
}

TEST_F(ImportScaleTest, LinesPastTheLimitsAfterAFullBatchAreRefusedAndTheImportGoesOn) {
  // Lines 1-1000 fill a batch; line 1001 is longer than a line may be;
  // line 1002 reads as a document larger than the server takes; then more.
  std::string text;
  for (int n = 0; n < 1000; ++n) text += Line(n);
  text += "{\"n\":-1,\"pad\":\"" + std::string(kMaxImportLineBytes, 'x') + "\"}\n";
  text += Line(-2, kMaxDocumentBytes);
  for (int n = 1000; n < 1005; ++n) text += Line(n);
  // A last line that is too long and has no line end.
  text += std::string(kMaxImportLineBytes + 1, ' ');

  auto [err, counts] = Import(text);

  EXPECT_EQ(err.message(), "error is~encountered");
  EXPECT_EQ(counts, "Imported 1005 document(s) successfully, 3 failed.");
  EXPECT_EQ(
      sink->Messages(Level::Error),
      (std::vector<std::string>{"line 1001: refused: the line is longer than 33554432 bytes",
                                "line 1002: refused: the document is larger than 16777216 bytes",
                                "line 1008: refused: the line is longer than 33554432 bytes",
                                "Error importing documents: 3 line(s) refused"}));
  ExpectStoredOnce(Range(0, 1005));
}

// A line of one array of small numbers builds far more BSON than its
// length (about 200 MB for these 30 MiB), and the last line has no end (400
// MB, a sparse file): each is refused with its line number, neither built
// nor held whole, and the lines around them are imported.
TEST_F(ImportScaleTest, AHugeArrayLineAndALineWithNoEndAreRefusedWithTheirNumbers) {
  std::string text = Line(0);
  text += "{\"a\":[1";
  const size_t elements = 15 * 1024 * 1024;
  text.reserve(text.size() + 2 * elements + 100);
  for (size_t i = 1; i < elements; ++i) text += ",1";
  text += "]}\n";
  ASSERT_LT(text.size(), kMaxImportLineBytes);
  text += Line(1);
  text += "{\"a\":\"";
  const std::string path = KeyFile("S", kCollection);
  WriteFile(path, text);
  std::filesystem::resize_file(path, text.size() + 400'000'000);

  auto [err, counts] = ImportWritten();

  EXPECT_EQ(err.message(), "error is~encountered");
  EXPECT_EQ(counts, "Imported 2 document(s) successfully, 2 failed.");
  EXPECT_EQ(sink->Messages(Level::Error),
            (std::vector<std::string>{"line 2: refused: the document is larger than 16777216 bytes",
                                      "line 4: refused: the line is longer than 33554432 bytes",
                                      "Error importing documents: 2 line(s) refused"}));
  ExpectStoredOnce({0, 1});
}

TEST_F(ImportScaleTest, ALineThatDoesNotParseAfterAFullBatchIsRefusedAndTheImportGoesOn) {
  std::string text;
  for (int n = 0; n < 1000; ++n) text += Line(n);
  text += "{\"n\":\n";
  text += Line(1000);

  auto [err, counts] = Import(text);

  EXPECT_EQ(err.message(), "error is~encountered");
  EXPECT_EQ(counts, "Imported 1001 document(s) successfully, 1 failed.");
  auto errors = sink->Messages(Level::Error);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].rfind("line 1001: refused: ", 0), 0u) << errors[0];
  EXPECT_EQ(errors[1], "Error importing documents: 1 line(s) refused");
  ExpectStoredOnce(Range(0, 1001));
}

}  // namespace
}  // namespace data_save_test
