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

// Sends one unordered insert batch of BSON documents, each freed once the
// driver holds its own copy, and counts it as the reply says (CountBatch).
BatchResult Execute(const mongo::Collection& coll, std::vector<std::string>& docs) {
  BatchResult r;
  mongo::BulkWrite bulk(coll, /*ordered=*/false);
  for (auto& doc : docs) {
    bson_t view;
    // The server judges the documents; the client does not refuse keys of its own.
    if (!bson_init_static(&view, reinterpret_cast<const uint8_t*>(doc.data()), doc.size()) ||
        bulk.InsertOne(&view, /*validate=*/false)) {
      ++r.failed;  // refused before sending
    }
    std::string().swap(doc);
  }
  const auto sent = static_cast<int64_t>(bulk.size());
  if (sent == 0) return r;
  auto [reply, err] = bulk.Execute();
  BatchCount count = CountBatch(sent, reply, err);
  r.inserted = count.inserted;
  r.failed += count.failed;
  if (count.ends_import) r.err = err;
  return r;
}

// The documents read, in batches, with the running counts. A batch goes to
// the server on a thread of its own while the next one is read; at most one
// batch is in flight. A batch holds at most kImportBatchDocuments documents
// and kImportBatchBytes bytes, or one larger document.
class Batches {
 public:
  explicit Batches(const mongo::Collection& coll) : coll_(coll) {}
  ~Batches() {
    if (inflight_.valid()) inflight_.wait();
  }
  Batches(const Batches&) = delete;
  Batches& operator=(const Batches&) = delete;

  // Adds a BSON document (taken; `doc` is left empty), sending a batch when
  // full; an error (of the batch sent before) ends the import.
  Error Add(std::string& doc) {
    if (!pending_.empty() && bytes_ + doc.size() > kImportBatchBytes) {
      if (auto err = Send()) return err;
    }
    bytes_ += doc.size();
    pending_.push_back(std::move(doc));
    doc = std::string();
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
    inflight_ = std::async(
        std::launch::async,
        [&coll = coll_, docs = std::move(pending_)]() mutable { return Execute(coll, docs); });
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
    ++refused_;
    log::Errorf("line %d: refused: %s", line_number, why);
  }

  int64_t imported() const { return imported_; }
  int64_t failed() const { return failed_; }
  int64_t refused() const { return refused_; }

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
  std::vector<std::string> pending_;
  size_t bytes_ = 0;
  std::future<BatchResult> inflight_;
  int64_t imported_ = 0;
  int64_t failed_ = 0;
  int64_t refused_ = 0;  // lines, among the failed
};

Error ErrnoError(const std::string& what) { return Error(what + ": " + std::strerror(errno)); }

}  // namespace

BatchCount CountBatch(int64_t sent, const mongo::BulkReply& reply, const Error& err) {
  // A document the reply names as refused is never counted inserted, even
  // when the reply's count says otherwise; none is counted twice.
  int64_t refused = std::min<int64_t>(static_cast<int64_t>(reply.write_errors.size()), sent);
  int64_t inserted = std::clamp<int64_t>(reply.inserted, 0, sent - refused);
  BatchCount count{inserted, sent - inserted, false};
  if (!err) return count;
  // Documents refused one by one (a duplicate key) end nothing; a batch
  // refused as a whole, a write-concern error or a lost connection ends the
  // import, what the server did not acknowledge counted as failed.
  count.ends_import =
      refused == 0 || reply.write_concern_errors != 0 || lib_util::IsUnreachable(err);
  return count;
}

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
    std::string doc;  // the BSON of the line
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
      // A line that does not parse, or whose document is too large.
      if (auto parse_err = JsonLineToBson(line, doc)) {
        batches.Refuse(reader.line_number(), parse_err.message());
        continue;
      }
      if ((err = batches.Add(doc))) break;
    }
    // What was read before an error is still sent.
    Error send_err = batches.Finish();
    if (!err) err = send_err;
    if (!err && batches.refused() != 0) {
      err = Error(std::to_string(batches.refused()) + " line(s) refused");
    }
  } catch (const std::exception& e) {  // memory or a thread refused
    err = Error("line " + std::to_string(reader.line_number()) + ": " + e.what());
  }
  std::fclose(in);
  return {batches.imported(), batches.failed(), err};
}

}  // namespace data_save::transfer
