// Exporter: writes one collection to a file as relaxed Extended JSON, one
// document per line (ejson.h), streaming: the documents are read from the
// server on a thread of its own and written in batches of at most 1000
// documents or 4 MiB as they come (two batches wait at most), so a
// collection of any size needs the memory of a few batches and of the
// server's reply.
//
// An Exporter belongs to the one thread that created it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "adapters/data_save/collection_transfer/connection.h"
#include "adapters/data_save/collection_transfer/options.h"
#include "adapters/data_save/mongo/bson_doc.h"
#include "lib_util/error.h"

namespace data_save::transfer {

// Appends the line of one exported document to `out`: its relaxed Extended
// JSON (ejson.h) and a line end. When a text of the document is not valid
// UTF-8, logs at warning level which document (its "_id", or its position
// `number` when it has none) was written with U+FFFD in place of how many bad
// sequences. An error for a document that cannot be written.
lib_util::Error AppendExportLine(mongo::DocView doc, int64_t number, std::string& out);

class Exporter {
 public:
  // An exporter of the options' collection, connected to the server at `uri`;
  // the set-up error when the server does not answer.
  static lib_util::Result<std::unique_ptr<Exporter>, SetupError> Create(
      const ExportOptions& options, const std::string& uri = kLocalServerUri);
  Exporter(const Exporter&) = delete;
  Exporter& operator=(const Exporter&) = delete;

  // Writes every document of the collection with all its keys ("_id"
  // included), in the order the server returns them to a find without filter
  // or sort, and flushes `out`. A text that is not valid UTF-8 is written with
  // U+FFFD in its bad sequences and the export goes on (AppendExportLine).
  // Answers the number of documents written and no error; or the count so far
  // and the first read or write error (what was written before it stays in
  // the file), memory exhaustion included.
  lib_util::Result<int64_t> Export(std::FILE* out);
  // Releases the connection. Nothing else may be called afterwards.
  void Close() { connection_.reset(); }

 private:
  Exporter(ExportOptions options, std::unique_ptr<Connection> connection)
      : options_(std::move(options)), connection_(std::move(connection)) {}
  ExportOptions options_;
  std::unique_ptr<Connection> connection_;
};

}  // namespace data_save::transfer
