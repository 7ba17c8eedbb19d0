#include "adapters/data_save/collection_transfer/exporter.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "adapters/data_save/collection_transfer/ejson.h"
#include "lib_util/log/logger.h"

namespace data_save::transfer {

namespace log = lib_util::log;
using lib_util::Error;

namespace {

// How the log names a document: its "_id" as relaxed Extended JSON, or its
// position in the export when it has none.
std::string DocumentName(const bson_t* doc, int64_t number) {
  bson_iter_t it;
  std::string id;
  if (bson_iter_init_find(&it, doc, "_id") && !AppendRelaxedJsonValue(&it, id)) {
    return "_id " + id;
  }
  return "number " + std::to_string(number);
}

Error WriteError() { return Error(std::string("error writing to the output: ") + std::strerror(errno)); }

}  // namespace

Error AppendExportLine(const bson_t* doc, int64_t number, std::string& out) {
  size_t replaced = 0;
  if (auto err = AppendRelaxedJson(doc, out, &replaced)) {
    return Error("document " + std::to_string(number) + ": " + err.message());
  }
  out += '\n';
  if (replaced != 0) {
    log::Warnf("document %s: text not valid UTF-8, written with U+FFFD in place of %d bad sequence(s)",
               DocumentName(doc, number), replaced);
  }
  return {};
}

std::pair<std::unique_ptr<Exporter>, SetupError> Exporter::Create(const ExportOptions& options,
                                                                   const std::string& uri) {
  auto [connection, err] = Connection::Open(uri);
  if (err) return {nullptr, err};
  return {std::unique_ptr<Exporter>(new Exporter(options, std::move(connection))), SetupError{}};
}

std::pair<int64_t, Error> Exporter::Export(std::FILE* out) {
  int64_t count = 0;
  try {
    auto coll = connection_->GetCollection(options_.db, options_.collection);
    mongo::BsonDoc all, opts;
    if (options_.batch_size > 0) opts.Int32("batchSize", options_.batch_size);
    mongo::Cursor cursor(
        mongoc_collection_find_with_opts(coll.get(), all.view(), opts.view(), nullptr));
    std::string line;
    while (const bson_t* doc = cursor.Next()) {
      line.clear();
      if (auto err = AppendExportLine(doc, count + 1, line)) return {count, err};
      if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) return {count, WriteError()};
      ++count;
    }
    if (auto err = cursor.Err()) return {count, err};
  } catch (const std::bad_alloc&) {
    // A document's text can be several times its stored size.
    return {count, Error("document " + std::to_string(count + 1) + ": out of memory")};
  }
  if (std::fflush(out) != 0) return {count, WriteError()};
  return {count, {}};
}

}  // namespace data_save::transfer
