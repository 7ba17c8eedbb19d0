#include "adapters/data_save/collection_transfer/importer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <future>
#include <string_view>
#include <vector>

#include "adapters/data_save/collection_transfer/ejson.h"
#include "adapters/data_save/collection_transfer/line_reader.h"
#include "adapters/data_save/mongo/bulk_write.h"
#include "lib_util/log/logger.h"

namespace data_save::transfer {
namespace {

namespace log = lib_util::log;
using lib_util::Error;

// What the server made of one batch.
struct BatchResult {
  int64_t inserted = 0;
  int64_t failed = 0;
  Error err;
};

// Sends one unordered insert batch. The documents the server refused one by
// one count as failed; any other failure is answered.
BatchResult Execute(const mongo::Collection& coll, const std::vector<mongo::BsonDoc>& docs) {
  BatchResult r;
  mongo::BulkWrite bulk(coll, /*ordered=*/false);
  for (const auto& doc : docs) {
    // The server judges the documents; the client does not refuse keys of its own.
    if (bulk.InsertOne(doc, /*validate=*/false)) ++r.failed;  // refused before sending
  }
  const auto sent = static_cast<int64_t>(bulk.size());
  if (sent == 0) return r;
  auto [reply, err] = bulk.Execute();
  // Counted from the write errors: some servers answer every document sent
  // as inserted, refused ones included.
  int64_t refused = std::min<int64_t>(static_cast<int64_t>(reply.write_errors.size()), sent);
  r.inserted = sent - refused;
  r.failed += refused;
  if (!err) return r;
  if (refused > 0 && reply.write_concern_errors == 0 && !lib_util::IsUnreachable(err)) return r;
  r.err = err;
  return r;
}

// The documents read, in batches, with the running counts. A full batch goes
// to the server on a thread of its own while the next one is read; at most
// one batch is in flight.
class Batches {
 public:
  explicit Batches(const mongo::Collection& coll) : coll_(coll) {}
  ~Batches() {
    if (inflight_.valid()) inflight_.wait();
  }
  Batches(const Batches&) = delete;
  Batches& operator=(const Batches&) = delete;

  // Adds a document, sending the batch when full; an error (of the batch
  // sent before) ends the import.
  Error Add(mongo::BsonDoc doc) {
    bytes_ += doc.view()->len;
    pending_.push_back(std::move(doc));
    if (pending_.size() >= static_cast<size_t>(kImportBatchDocuments) ||
        bytes_ >= kImportBatchBytes) {
      return Send();
    }
    return {};
  }

  // Sends the documents added since the last send, once the batch in flight
  // is done; answers that batch's error (and then sends nothing).
  Error Send() {
    if (auto err = Wait()) return err;
    if (pending_.empty()) return {};
    inflight_ = std::async(std::launch::async, [&coll = coll_, docs = std::move(pending_)] {
      return Execute(coll, docs);
    });
    pending_.clear();
    bytes_ = 0;
    return {};
  }

  // Sends what is left and waits for it; answers the first error.
  Error Finish() {
    Error err = Send();
    Error last = Wait();
    return err ? err : last;
  }

  // Counts a line as failed without sending it, and logs why.
  void Refuse(int64_t line_number, const std::string& why) {
    ++failed_;
    log::Errorf("line %d: refused: %s", line_number, why);
  }

  int64_t imported() const { return imported_; }
  int64_t failed() const { return failed_; }

 private:
  // Waits for the batch in flight, if any, and counts it.
  Error Wait() {
    if (!inflight_.valid()) return {};
    BatchResult r = inflight_.get();
    imported_ += r.inserted;
    failed_ += r.failed;
    return r.err;
  }

  const mongo::Collection& coll_;
  std::vector<mongo::BsonDoc> pending_;
  size_t bytes_ = 0;
  std::future<BatchResult> inflight_;
  int64_t imported_ = 0;
  int64_t failed_ = 0;
};

Error ErrnoError(const std::string& what) { return Error(what + ": " + std::strerror(errno)); }

}  // namespace

lib_util::Result<std::unique_ptr<Importer>, SetupError> Importer::Create(
    const ImportOptions& options, const std::string& uri) {
  auto [connection, err] = Connection::Open(uri);
  if (err) return {nullptr, err};
  return {std::unique_ptr<Importer>(new Importer(options, std::move(connection))), SetupError{}};
}

lib_util::ResultTuple<int64_t, int64_t> Importer::ImportDocuments() {
  std::FILE* in = std::fopen(options_.file.c_str(), "rb");
  if (!in) return {0, 0, ErrnoError("error opening " + options_.file)};
  auto coll = connection_->GetCollection(options_.db, options_.collection);
  Batches batches(coll);
  Error err;
  LineReader reader(in, kMaxImportLineBytes);
  try {
    std::string_view line;
    uint64_t length = 0;
    for (;;) {
      auto status = reader.Next(line, length);
      if (status == LineReader::Status::kEnd) break;
      if (status == LineReader::Status::kError) {
        err = ErrnoError("error reading " + options_.file);
        break;
      }
      if (status == LineReader::Status::kTooLong) {
        batches.Refuse(reader.line_number(),
                       "the line is longer than " + std::to_string(kMaxImportLineBytes) + " bytes");
        continue;
      }
      if (IsBlankLine(line)) continue;
      auto [doc, parse_err] = ParseJsonLine(line);
      if (parse_err) {
        err = Error("line " + std::to_string(reader.line_number()) + ": " + parse_err.message());
        break;
      }
      if (doc.view()->len > kMaxDocumentBytes) {
        batches.Refuse(
            reader.line_number(),
            "the document is larger than " + std::to_string(kMaxDocumentBytes) + " bytes");
        continue;
      }
      if ((err = batches.Add(std::move(doc)))) break;
    }
    // What was read before a bad line is still sent.
    Error send_err = batches.Finish();
    if (!err) err = send_err;
  } catch (const std::exception& e) {  // memory or a thread refused
    err = Error("line " + std::to_string(reader.line_number()) + ": " + e.what());
  }
  std::fclose(in);
  return {batches.imported(), batches.failed(), err};
}

}  // namespace data_save::transfer
