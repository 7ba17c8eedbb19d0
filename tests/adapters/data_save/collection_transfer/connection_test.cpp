// The facility's set-up when no server answers: an error, with a sentence
// saying where it tried, instead of an exporter.
#include <gtest/gtest.h>

#include "adapters/data_save/collection_transfer/exporter.h"
#include "support/error_matchers.h"

using test_support::IsOk;
using testing::Not;

namespace data_save_test {

using data_save::transfer::Exporter;

namespace {

TEST(TransferSetup, AServerThatDoesNotAnswerIsASetupErrorWithItsAddress) {
  const std::string uri = "mongodb://127.0.0.77:27017";
  auto [exporter, err] = Exporter::Create({"controller", "some_db", "controller.json"}, uri);
  EXPECT_EQ(exporter, nullptr);
  EXPECT_THAT(err.err, Not(IsOk()));
  EXPECT_EQ(err.message, "can't connect to the server at " + uri);
}

}  // namespace
}  // namespace data_save_test
