// How an insert batch counts, from the server's reply: no document the
// server did not acknowledge is counted as imported.
#include "adapters/data_save/collection_transfer/importer.h"

#include <gtest/gtest.h>

namespace data_save_test {

namespace mongo = data_save::mongo;
using data_save::mongo::BulkReply;
using data_save::transfer::BatchCount;
using data_save::transfer::CountBatch;
namespace {

using lib_util::Error;
using mongo::BulkReply;

// Builds a server reply by hand. The write errors get the indexes 0, 1 and so on; the inserted
// count is taken as given, so a case can make it disagree with the errors.
BulkReply Reply(int64_t inserted, size_t write_errors, size_t write_concern_errors = 0) {
  BulkReply r;
  r.inserted = inserted;
  for (size_t i = 0; i < write_errors; ++i) {
    r.write_errors.push_back({static_cast<int64_t>(i), Error("E11000 duplicate key error")});
  }
  r.write_concern_errors = write_concern_errors;
  return r;
}

// Batches of five documents are counted against a reply and an error, and inserted plus failed
// comes to five in each row.
TEST(CountBatch, FollowsTheServersReply) {
  const Error duplicate("E11000 duplicate key error", Error::kServer, lib_util::kDuplicateKeyCode);
  const Error lost = Error::Driver("connection closed", lib_util::kDriverStreamDomain, 2);
  const Error no_server =
      Error::Driver("No suitable servers found", lib_util::kDriverServerSelectionDomain, 13053);
  const Error refused("Invalid namespace specified", Error::kServer, 73);
  const Error write_concern("waiting for replication timed out", Error::kServer, 64);
  struct Case {
    const char* name;
    BulkReply reply;
    Error err;
    int64_t inserted, failed;
    bool ends_import;
  };
  // Documents with write errors are taken off when the reply counts them too: 5 inserted with 2
  // errors gives 3. A count past the batch is cut to it, so 9 becomes 5. Duplicates alone let the
  // import go on; a lost connection, a refusal or an unmet write concern ends it, even where, as
  // with the write concern, all five documents were inserted.
  const Case cases[] = {
      {"every document inserted", Reply(5, 0), Error(), 5, 0, false},
      {"two duplicates", Reply(3, 2), duplicate, 3, 2, false},
      {"two duplicates, a reply that counts them inserted", Reply(5, 2), duplicate, 3, 2, false},
      {"refused as a whole", Reply(0, 0), refused, 0, 5, true},
      {"connection lost before the reply", Reply(0, 0), lost, 0, 5, true},
      {"no server", BulkReply{}, no_server, 0, 5, true},
      {"connection lost after a part was acknowledged", Reply(2, 0), lost, 2, 3, true},
      {"write concern not met", Reply(5, 0, 1), write_concern, 5, 0, true},
      {"a duplicate and a write concern error", Reply(4, 1, 1), write_concern, 4, 1, true},
      {"a duplicate, then the connection lost", Reply(1, 1), lost, 1, 4, true},
      {"a reply past what was sent", Reply(9, 0), Error(), 5, 0, false},
  };
  for (const auto& c : cases) {
    // The batch size is passed separately because the reply alone can't show how many documents
    // went unanswered: with 1 inserted, 1 duplicate and the connection lost, 4 count as failed.
    BatchCount count = CountBatch(5, c.reply, c.err);
    EXPECT_EQ(count.inserted, c.inserted) << c.name;
    EXPECT_EQ(count.failed, c.failed) << c.name;
    EXPECT_EQ(count.ends_import, c.ends_import) << c.name;
  }
}

}  // namespace
}  // namespace data_save_test
