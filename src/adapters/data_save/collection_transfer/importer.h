// Importer: inserts the documents of a file, one JSON document per line
// (relaxed or canonical Extended JSON, ejson.h), into one collection. The file
// is read as it goes: documents are sent in unordered batches of at most 1000
// documents or 8 MiB, each from a thread of its own while the next batch is
// read (one batch in flight at most), and a line is read whole only up to
// kMaxImportLineBytes, so a file of any size and content needs the memory of
// two batches and one line.
//
// Insert mode only: the collection is neither dropped nor emptied, and no
// stored document is replaced. A document the server refuses (a duplicate
// "_id" or unique key) counts as failed and the import goes on; so does a line
// longer than kMaxImportLineBytes or a document larger than the server takes,
// each logged at error level with its line number. A line that does not
// parse, an unreadable file or a lost connection ends the import with its
// error, and the documents already inserted stay.
//
// An Importer belongs to the one thread that created it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "adapters/data_save/collection_transfer/connection.h"
#include "adapters/data_save/collection_transfer/options.h"
#include "lib_util/error.h"

namespace data_save::transfer {

inline constexpr int kImportBatchDocuments = 1000;
inline constexpr size_t kImportBatchBytes = 8 * 1024 * 1024;
// The largest document the server stores (its maxBsonObjectSize).
inline constexpr size_t kMaxDocumentBytes = 16 * 1024 * 1024;
// The longest line read: the JSON form of a document of kMaxDocumentBytes
// with room for its text (dates, escapes and base64 take more room than
// their BSON).
inline constexpr size_t kMaxImportLineBytes = 2 * kMaxDocumentBytes;

class Importer {
 public:
  // An importer into the options' collection, connected to the server at
  // `uri`; the set-up error when the server does not answer.
  static lib_util::Result<std::unique_ptr<Importer>, SetupError> Create(
      const ImportOptions& options, const std::string& uri = kLocalServerUri);
  Importer(const Importer&) = delete;
  Importer& operator=(const Importer&) = delete;

  // Imports the file. Answers the number of documents inserted (those sent
  // less those the server refused), the number refused (too long lines and
  // too large documents included), and the error that ended the import early,
  // if any (blank lines are skipped). Memory exhaustion ends the import with
  // an error too.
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
