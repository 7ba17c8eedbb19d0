#include "adapters/data_save/exportDataMongo.h"

#include <cstdio>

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
  if (auto err = mount.ExecuteMv(tablesToExport)) return err;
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

  auto [exporter, setupErr] = transfer::Exporter::Create(options);
  if (setupErr) {
    log::Infof("%v", setupErr.err);
    if (!setupErr.message.empty()) log::Info(setupErr.message);
    return Error(T("can't create export"));
  }

  std::FILE* out = std::fopen(options.out.c_str(), "w");
  if (!out) {
    log::Info("error opening output stream");
    exporter->Close();
    return Error(T("output writter"));
  }

  auto [count, exportErr] = exporter->Export(out);
  if (exportErr) {
    log::Infof("%v", exportErr);
    std::fclose(out);
    exporter->Close();
    return Error(T("export writter"));
  }
  log::Infof(count == 1 ? "exported %d record" : "exported %d records", count);

  std::fclose(out);
  exporter->Close();
  return {};
}

Error mongoCtx::ExportConfig(interfaces::Mount& mount) {
  return ExportData(*this, mount, TablesDb());
}

}  // namespace data_save
