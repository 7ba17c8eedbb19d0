#include "adapters/data_save/collection_transfer/importer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "adapters/data_save/collection_transfer/ejson.h"
#include "adapters/data_save/collection_transfer/line_reader.h"
#include "lib_util/log/logger.h"

namespace data_save::transfer {
namespace {

namespace log = lib_util::log;
using lib_util::Error;

uint32_t ArrayLength(const bson_t* reply, const char* key) {
  bson_iter_t it;
  if (!bson_iter_init_find(&it, reply, key) || !BSON_ITER_HOLDS_ARRAY(&it)) return 0;
  bson_iter_t child;
  uint32_t n = 0;
  if (bson_iter_recurse(&it, &child)) {
    while (bson_iter_next(&child)) ++n;
  }
  return n;
}

// One unordered insert batch at a time, with the running counts.
class Batches {
 public:
  explicit Batches(const mongo::Collection& coll) : coll_(coll) {
    ordered_.Bool("ordered", false);
    // The server judges the documents; the client does not refuse keys of its own.
    insert_opts_.Bool("validate", false);
  }
  ~Batches() {
    if (bulk_) mongoc_bulk_operation_destroy(bulk_);
  }
  Batches(const Batches&) = delete;
  Batches& operator=(const Batches&) = delete;

  // Adds a document, sending the batch when full; an error ends the import.
  Error Add(const bson_t* doc) {
    if (!bulk_) bulk_ = mongoc_collection_create_bulk_operation_with_opts(coll_.get(), ordered_.view());
    bson_error_t berr;
    if (!mongoc_bulk_operation_insert_with_opts(bulk_, doc, insert_opts_.view(), &berr)) {
      ++failed_;  // refused before sending: it is not part of the batch
      return {};
    }
    ++in_batch_;
    bytes_ += doc->len;
    if (in_batch_ >= kImportBatchDocuments || bytes_ >= kImportBatchBytes) return Send();
    return {};
  }

  // Sends the documents added since the last send. The documents the server
  // refused one by one count as failed; any other failure is answered.
  Error Send() {
    if (in_batch_ == 0) return {};
    mongo::BsonDoc reply;
    bson_error_t berr;
    bool ok = mongoc_bulk_operation_execute(bulk_, reply.get(), &berr) != 0;
    int64_t sent = in_batch_;
    mongoc_bulk_operation_destroy(bulk_);
    bulk_ = nullptr;
    in_batch_ = 0;
    bytes_ = 0;
    // Counted from the write errors: some servers answer every document sent
    // as inserted, refused ones included.
    int64_t refused = ArrayLength(reply.view(), "writeErrors");
    if (refused > sent) refused = sent;
    imported_ += sent - refused;
    failed_ += refused;
    if (ok) return {};
    Error err = mongo::ToError(berr);
    if (refused > 0 && ArrayLength(reply.view(), "writeConcernErrors") == 0 &&
        !mongo::IsUnreachable(err)) {
      return {};
    }
    return err;
  }

  // Counts a line as failed without sending it, and logs why.
  void Refuse(int64_t line_number, const std::string& why) {
    ++failed_;
    log::Errorf("line %d: refused: %s", line_number, why);
  }

  int64_t imported() const { return imported_; }
  int64_t failed() const { return failed_; }

 private:
  const mongo::Collection& coll_;
  mongo::BsonDoc ordered_;
  mongo::BsonDoc insert_opts_;
  mongoc_bulk_operation_t* bulk_ = nullptr;
  int64_t in_batch_ = 0;
  size_t bytes_ = 0;
  int64_t imported_ = 0;
  int64_t failed_ = 0;
};

Error ErrnoError(const std::string& what) { return Error(what + ": " + std::strerror(errno)); }

}  // namespace

std::pair<std::unique_ptr<Importer>, SetupError> Importer::Create(const ImportOptions& options,
                                                                   const std::string& uri) {
  auto [connection, err] = Connection::Open(uri);
  if (err) return {nullptr, err};
  return {std::unique_ptr<Importer>(new Importer(options, std::move(connection))), SetupError{}};
}

std::tuple<int64_t, int64_t, Error> Importer::ImportDocuments() {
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
        batches.Refuse(reader.line_number(), "the document is larger than " +
                                                 std::to_string(kMaxDocumentBytes) + " bytes");
        continue;
      }
      if ((err = batches.Add(doc.view()))) break;
    }
  } catch (const std::bad_alloc&) {
    err = Error("line " + std::to_string(reader.line_number()) + ": out of memory");
  }
  std::fclose(in);
  // What was read before a bad line is still sent.
  Error send_err = batches.Send();
  if (!err) err = send_err;
  return {batches.imported(), batches.failed(), err};
}

}  // namespace data_save::transfer
