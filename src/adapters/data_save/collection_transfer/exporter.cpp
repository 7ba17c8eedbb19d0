#include "adapters/data_save/collection_transfer/exporter.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "adapters/data_save/collection_transfer/ejson.h"
#include "lib_util/log/logger.h"

namespace data_save::transfer {

namespace log = lib_util::log;
using lib_util::Error;

namespace {

// How the log names a document: its "_id" as relaxed Extended JSON, or its
// position in the export when it has none.
std::string DocumentName(mongo::DocView doc, int64_t number) {
  bson_iter_t it;
  std::string id;
  if (bson_iter_init_find(&it, doc, "_id") && !AppendRelaxedJsonValue(&it, id)) {
    return "_id " + id;
  }
  return "number " + std::to_string(number);
}

// Reads a find cursor on a thread of its own and hands its documents over in
// batches, so that the server prepares the next documents while these are
// written. At most kQueued batches wait; the destructor stops the reading.
class Prefetcher {
 public:
  Prefetcher(const mongo::Collection& coll, const mongo::BsonDoc& opts)
      : thread_([this, &coll, &opts] { Run(coll, opts); }) {}
  ~Prefetcher() {
    {
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    space_.notify_all();
    thread_.join();
  }
  Prefetcher(const Prefetcher&) = delete;
  Prefetcher& operator=(const Prefetcher&) = delete;

  // The next batch into `out`; false once every document was handed over
  // (Err() then tells whether the reading failed).
  bool Next(std::vector<mongo::BsonDoc>& out) {
    std::unique_lock lock(mu_);
    ready_.wait(lock, [this] { return !queue_.empty() || done_; });
    if (queue_.empty()) return false;
    out = std::move(queue_.front());
    queue_.pop_front();
    space_.notify_one();
    return true;
  }

  Error Err() {
    std::lock_guard lock(mu_);
    return err_;
  }

 private:
  static constexpr size_t kQueued = 2;
  static constexpr size_t kBatchDocuments = 1000;
  static constexpr size_t kBatchBytes = 4 * 1024 * 1024;

  void Run(const mongo::Collection& coll, const mongo::BsonDoc& opts) {
    Error err;
    try {
      mongo::Cursor cursor = coll.Find(mongo::BsonDoc(), opts);
      std::vector<mongo::BsonDoc> batch;
      size_t bytes = 0;
      while (mongo::DocView doc = cursor.Next()) {
        batch.emplace_back(doc);
        bytes += doc->len;
        if (batch.size() >= kBatchDocuments || bytes >= kBatchBytes) {
          if (!Push(std::move(batch))) return;
          batch.clear();
          bytes = 0;
        }
      }
      err = cursor.Err();
      if (!batch.empty() && !Push(std::move(batch))) return;
    } catch (const std::exception& e) {  // memory
      err = Error(std::string("reading the collection: ") + e.what());
    }
    std::lock_guard lock(mu_);
    err_ = err;
    done_ = true;
    ready_.notify_all();
  }

  // Queues a batch once there is room; false when the reading is to stop.
  bool Push(std::vector<mongo::BsonDoc>&& batch) {
    std::unique_lock lock(mu_);
    space_.wait(lock, [this] { return queue_.size() < kQueued || stop_; });
    if (stop_) return false;
    queue_.push_back(std::move(batch));
    ready_.notify_one();
    return true;
  }

  std::mutex mu_;
  std::condition_variable ready_;  // a batch is queued, or the reading ended
  std::condition_variable space_;  // a batch was taken, or the reading is to stop
  std::deque<std::vector<mongo::BsonDoc>> queue_;
  bool done_ = false;
  bool stop_ = false;
  Error err_;
  std::thread thread_;  // last: starts once the rest is built
};

Error WriteError() {
  return Error(std::string("error writing to the output: ") + std::strerror(errno));
}

}  // namespace

Error AppendExportLine(mongo::DocView doc, int64_t number, std::string& out) {
  size_t replaced = 0;
  if (auto err = AppendRelaxedJson(doc, out, &replaced)) {
    return Error("document " + std::to_string(number) + ": " + err.message());
  }
  out += '\n';
  if (replaced != 0) {
    log::Warnf(
        "document %s: text not valid UTF-8, written with U+FFFD in place of %d bad sequence(s)",
        DocumentName(doc, number),
        replaced);
  }
  return {};
}

lib_util::Result<std::unique_ptr<Exporter>, SetupError> Exporter::Create(
    const ExportOptions& options, const std::string& uri) {
  auto [connection, err] = Connection::Open(uri);
  if (err) return {nullptr, err};
  return {std::unique_ptr<Exporter>(new Exporter(options, std::move(connection))), SetupError{}};
}

lib_util::Result<int64_t> Exporter::Export(std::FILE* out) {
  int64_t count = 0;
  try {
    auto coll = connection_->GetCollection(options_.db, options_.collection);
    mongo::BsonDoc opts;
    if (options_.batch_size > 0) opts.Int32("batchSize", options_.batch_size);
    Prefetcher reader(coll, opts);
    std::vector<mongo::BsonDoc> batch;
    std::string text;
    while (reader.Next(batch)) {
      // The lines of the batch, written at once; those before a document
      // that cannot be written are written too.
      text.clear();
      int64_t lines = 0;
      Error err;
      for (const auto& doc : batch) {
        if ((err = AppendExportLine(doc.view(), count + lines + 1, text))) break;
        ++lines;
      }
      if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) {
        return {count, WriteError()};
      }
      count += lines;
      if (err) return {count, err};
    }
    if (auto err = reader.Err()) return {count, err};
  } catch (const std::exception& e) {  // memory or a thread refused
    // A document's text can be several times its stored size.
    return {count, Error("document " + std::to_string(count + 1) + ": " + e.what())};
  }
  if (std::fflush(out) != 0) return {count, WriteError()};
  return {count, {}};
}

}  // namespace data_save::transfer
