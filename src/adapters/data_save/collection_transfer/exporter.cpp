#include "adapters/data_save/collection_transfer/exporter.h"

#include <cerrno>
#include <cstring>

#include "adapters/data_save/collection_transfer/ejson.h"

namespace data_save::transfer {

using lib_util::Error;

std::pair<std::unique_ptr<Exporter>, SetupError> Exporter::Create(const ExportOptions& options,
                                                                   const std::string& uri) {
  auto [connection, err] = Connection::Open(uri);
  if (err) return {nullptr, err};
  return {std::unique_ptr<Exporter>(new Exporter(options, std::move(connection))), SetupError{}};
}

std::pair<int64_t, Error> Exporter::Export(std::FILE* out) {
  auto coll = connection_->GetCollection(options_.db, options_.collection);
  mongo::BsonDoc all;
  mongo::Cursor cursor(mongoc_collection_find_with_opts(coll.get(), all.view(), nullptr, nullptr));
  int64_t count = 0;
  std::string line;
  while (const bson_t* doc = cursor.Next()) {
    line.clear();
    if (auto err = AppendRelaxedJson(doc, line)) {
      return {count, Error("document " + std::to_string(count + 1) + ": " + err.message())};
    }
    line += '\n';
    if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) {
      return {count, Error(std::string("error writing to the output: ") + std::strerror(errno))};
    }
    ++count;
  }
  if (auto err = cursor.Err()) return {count, err};
  if (std::fflush(out) != 0) {
    return {count, Error(std::string("error writing to the output: ") + std::strerror(errno))};
  }
  return {count, {}};
}

}  // namespace data_save::transfer
