// Importer: inserts the documents of a file, one JSON document per line
// (relaxed or canonical Extended JSON, ejson.h), into one collection. The file
// is read as it goes: documents are sent in unordered batches of at most 1000
// documents and 8 MiB (or one larger document), each from a thread of its own
// while the next batch is read (one batch in flight at most); a line is read
// whole only up to kMaxImportLineBytes, and its document is built only up to
// kMaxDocumentBytes (ejson.h), so a file of any size and content needs the
// memory of two batches, one line and one document.
//
// Insert mode only: the collection is neither dropped nor emptied, and no
// stored document is replaced. A document the server refuses (a duplicate
// "_id" or unique key) counts as failed and the import goes on. A line that
// does not parse, one longer than kMaxImportLineBytes and one whose document
// is larger than kMaxDocumentBytes count as failed too, each logged at error
// level with its line number; the import goes on to the end of the file and
// then answers an error. An unreadable file, a lost connection or a batch the
// server refuses as a whole ends the import with its error; the documents
// already inserted stay.
//
// An Importer belongs to the one thread that created it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "adapters/data_save/collection_transfer/connection.h"
#include "adapters/data_save/collection_transfer/ejson.h"
#include "adapters/data_save/collection_transfer/options.h"
#include "adapters/data_save/mongo/bulk_write.h"
#include "lib_util/error.h"

namespace data_save::transfer {

inline constexpr int kImportBatchDocuments = 1000;
inline constexpr size_t kImportBatchBytes = 8 * 1024 * 1024;
// The longest line read: the JSON form of a document of kMaxDocumentBytes
// with room for its text (dates, escapes and base64 take more room than
// their BSON).
inline constexpr size_t kMaxImportLineBytes = 2 * kMaxDocumentBytes;

// How an insert batch of `sent` documents counts, from the server's reply
// and the request's error: `inserted` as the reply counts them, never one it
// names as refused; every other document `failed` (refused one by one, or
// never acknowledged: a batch refused as a whole, cut by a lost connection).
// `ends_import` when the error is more than documents refused one by one.
struct BatchCount {
  int64_t inserted = 0;
  int64_t failed = 0;
  bool ends_import = false;
};
BatchCount CountBatch(int64_t sent, const mongo::BulkReply& reply, const lib_util::Error& err);

class Importer {
 public:
  // An importer into the options' collection, connected to the server at
  // `uri`; the set-up error when the server does not answer.
  static lib_util::Result<std::unique_ptr<Importer>, SetupError> Create(
      const ImportOptions& options, const std::string& uri = kLocalServerUri);
  Importer(const Importer&) = delete;
  Importer& operator=(const Importer&) = delete;

  // Imports the file. Answers the number of documents the server
  // acknowledged as inserted, the number of failed ones (refused by the
  // server or not acknowledged, and the refused lines; blank lines are
  // skipped), and an error: the one that ended the import early, else
  // "<n> line(s) refused" when lines were refused, else none. Memory
  // exhaustion ends the import with an error too.
  lib_util::ResultTuple<int64_t, int64_t> ImportDocuments();
  // Releases the connection. Nothing else may be called afterwards.
  void Close() { connection_.reset(); }

 private:
  Importer(ImportOptions options, std::unique_ptr<Connection> connection)
      : options_(std::move(options)), connection_(std::move(connection)) {}
  ImportOptions options_;
  std::unique_ptr<Connection> connection_;
};

}  // namespace data_save::transfer
