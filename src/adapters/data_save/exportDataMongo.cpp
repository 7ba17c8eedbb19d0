#include "adapters/data_save/exportDataMongo.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "adapters/data_save/collection_transfer/exporter.h"
#include "adapters/data_save/collection_transfer/options.h"
#include "adapters/data_save/collection_transfer/signal_watcher.h"
#include "adapters/data_save/data_save_mongo.h"
#include "languages/language/language.h"
#include "lib_util/log/logger.h"

namespace data_save {

namespace log = lib_util::log;
using languages::language::T;
using lib_util::Error;

bool IsUsableFileNamePart(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

Error ExportData(interfaces::GeneralPersistence& persistence,
                 interfaces::Mount& mount,
                 const std::vector<std::string>& tablesToExport) {
  if (auto [text, mounted] = mount.HasUsbAlreadyMounted(); !mounted) return {};
  auto failures = DataExport(persistence, tablesToExport);
  Error exportErr;
  if (!failures.empty()) {
    const auto& [name, err] = *failures.begin();
    exportErr = Error(name + err.message());
  }
  // Only complete files go onto the key: a failed collection has none, and
  // a move asked for it would fail and hide the export's own failure.
  std::vector<std::string> complete;
  for (const auto& name : tablesToExport) {
    if (!failures.contains(name)) complete.push_back(name);
  }
  if (!complete.empty()) {
    if (auto err = mount.ExecuteMv(complete)) return err;
  }
  return exportErr;
}

std::map<std::string, Error> DataExport(interfaces::GeneralPersistence& persistence,
                                        const std::vector<std::string>& tablesToExport) {
  std::map<std::string, Error> failures;
  for (const auto& name : tablesToExport) {
    if (auto err = ExportSingleTable(persistence, name)) failures[name] = err;
  }
  return failures;
}

Error ExportSingleTable(interfaces::GeneralPersistence& persistence, const std::string& name) {
  if (!IsUsableFileNamePart(name)) return Error("invalid collection name");
  return handleExport({"-c",
                       name,
                       "-d",
                       persistence.GetDataBaseName(),
                       "--jsonFormat=relaxed",
                       "-o",
                       name + ".json"});
}

namespace {

// Removes `path` when it is there; false (errno set) when it is there and
// cannot be removed, a directory included.
bool RemoveIfPresent(const std::string& path) {
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

std::string ErrnoText() { return std::strerror(errno); }

}  // namespace

Error handleExport(const std::vector<std::string>& args) {
  log::Debug("mongoexport ", args);
  auto [options, parseErr] = transfer::ParseExportOptions(args);
  if (parseErr) {
    log::Info("error parsing command line options");
    log::Info("try '", "mongoexport", " --help' for more information");
    log::Debug(parseErr.message());
    return Error(T("export parse mongo error"));
  }

  transfer::StartSignalWatcher();

  // The collection is written under a temporary name and given its own only
  // once complete and closed, so that a file under that name is always
  // whole. A file of an earlier run goes first: it must never be taken for
  // this run's, whatever happens below.
  const std::string& final_path = options.out;
  const std::string part_path = final_path + ".part";
  if (!RemoveIfPresent(final_path) || !RemoveIfPresent(part_path)) {
    log::Info("error opening output stream");
    log::Info("cannot remove the earlier file: ", ErrnoText());
    return Error(T("output writter"));
  }

  auto [exporter, setupErr] = transfer::Exporter::Create(options);
  if (setupErr) {
    log::Infof("%v", setupErr.err);
    if (!setupErr.message.empty()) log::Info(setupErr.message);
    return Error(T("can't create export"));
  }

  std::FILE* out = std::fopen(part_path.c_str(), "w");
  if (!out) {
    log::Info("error opening output stream");
    exporter->Close();
    return Error(T("output writter"));
  }

  auto [count, exportErr] = exporter->Export(out);
  exporter->Close();
  // A write that failed in the stream's buffer shows only at the close.
  if (std::fclose(out) != 0 && !exportErr) {
    exportErr = Error("error closing the output: " + ErrnoText());
  }
  if (!exportErr && std::rename(part_path.c_str(), final_path.c_str()) != 0) {
    exportErr = Error("error naming the output " + final_path + ": " + ErrnoText());
  }
  if (exportErr) {
    log::Infof("%v", exportErr);
    // Incomplete: never moved, and removed when it can be.
    ::unlink(part_path.c_str());
    return Error(T("export writter"));
  }
  log::Infof(count == 1 ? "exported %d record" : "exported %d records", count);
  return {};
}

Error mongoCtx::ExportConfig(interfaces::Mount& mount) {
  return ExportData(*this, mount, TablesDb());
}

}  // namespace data_save
