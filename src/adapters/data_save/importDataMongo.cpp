/*
 * Carries out the configuration import as a chain of calls: ImportConfig hands its table list to
 * ImportData, DataImport walks that list, ImportTable works out file and database, and
 * handleImport runs the transfer importer. Errors travel back as values, first one per collection
 * in a map, then joined into a single text. A missing file counts as success, so a key holding
 * only some of the collections still imports without an error.
 */
#include "adapters/data_save/importDataMongo.h"

#include <sys/stat.h>

#include <cerrno>

#include "adapters/data_save/collection_transfer/importer.h"
#include "adapters/data_save/collection_transfer/options.h"
#include "adapters/data_save/collection_transfer/signal_watcher.h"
#include "adapters/data_save/data_save_mongo.h"
#include "adapters/data_save/exportDataMongo.h"
#include "lib_util/log/logger.h"
#include "lib_util/settings.h"

namespace data_save {

namespace log = lib_util::log;
using lib_util::Error;

namespace {

// The serial number comes from the database and becomes part of a path: one
// with "/" would reach files outside the key. Empty is allowed.
bool IsUsableSerialNumber(const std::string& serial) {
  // The shared name check refuses an empty text, so the empty serial number has to be let through
  // before it.
  return serial.empty() || IsUsableFileNamePart(serial);
}

const char* const kInvalidSerialNumber = "invalid serial number";

}  // namespace

Error ImportData(interfaces::Persistence& persistence,
                 interfaces::Mount& /*mount*/,
                 const std::vector<std::string>& tablesToImport) {
  // A controller that does not read leaves the serial number empty.
  auto [controller, readErr] = persistence.GetController();
  const std::string serial = readErr ? std::string() : controller.Device.SerialNumber;
  // ImportTable checks the serial number again; testing it here gives one error instead of the
  // same one for each collection.
  if (!IsUsableSerialNumber(serial)) {
    log::Error(kInvalidSerialNumber);
    return Error(std::string("import errors: ") + kInvalidSerialNumber);
  }
  auto failures = DataImport(persistence, tablesToImport, serial);
  std::string collected;
  for (const auto& [name, err] : failures) {
    std::string text = name + ": " + err.message();
    log::Error(text);
    if (!collected.empty()) collected += "; ";
    collected += text;
  }
  if (collected.empty()) return {};
  return Error("import errors: " + collected);
}

std::map<std::string, Error> DataImport(interfaces::GeneralPersistence& persistence,
                                        const std::vector<std::string>& tablesToImport,
                                        const std::string& controllerNumber) {
  log::Info("Data Import = ", tablesToImport);
  std::map<std::string, Error> failures;
  for (const auto& name : tablesToImport) {
    // A name listed twice is imported twice: a second failure replaces the first, but a second
    // success does not erase it.
    if (auto err = ImportTable(persistence, name, controllerNumber)) failures[name] = err;
  }
  return failures;
}

Error ImportTable(interfaces::GeneralPersistence& persistence,
                  const std::string& tableName,
                  const std::string& controllerNumber) {
  if (!IsUsableFileNamePart(tableName)) return Error("invalid collection name");
  if (!IsUsableSerialNumber(controllerNumber)) return Error(kInvalidSerialNumber);
  // No separator is added after the directory, so the setting must end in "/". Serial number "42"
  // and collection "units" give "/media/usb_drive/42-units.json"; an empty serial number gives
  // "/media/usb_drive/-units.json".
  std::string file =
      lib_util::settings().usb_import_dir + controllerNumber + "-" + tableName + ".json";
  std::string db = persistence.GetDataBaseName();
  log::Info("start to import the data in file:", file, " to:", db, ".", tableName);
  struct stat st;
  // Only ENOENT means "nothing to import". Any other stat failure goes on to the importer, so that
  // it is not mistaken for an absent file.
  if (::stat(file.c_str(), &st) != 0 && errno == ENOENT) {
    log::Error("Error: File does not exist:", file);
    return {};
  }
  return handleImport({"-c", tableName, "-d", db, "--file=" + file, "--type=json"});
}

Error handleImport(const std::vector<std::string>& args) {
  const Error failure("error is~encountered");
  log::Debug("mongoimport ", args);
  auto [options, parseErr] = transfer::ParseImportOptions(args);
  if (parseErr) {
    log::Errorf("Failed to parse MongoDB import options: %v", parseErr);
    return failure;
  }

  // Started only once the arguments have parsed, so a refused command line leaves signal handling
  // as it was.
  transfer::StartSignalWatcher();

  auto [importer, setupErr] = transfer::Importer::Create(options);
  if (setupErr) {
    log::Errorf("Failed to create mongoimport instance: %v", setupErr.err);
    return failure;
  }

  auto [imported, failed, importErr] = importer->ImportDocuments();
  // Closed before the error is looked at, so both outcomes release the importer.
  importer->Close();
  // The counts also when the import failed: what reached the database.
  log::Infof("Imported %d document(s) successfully, %d failed.", imported, failed);
  if (importErr) {
    log::Errorf("Error importing documents: %v", importErr);
    return failure;
  }
  return {};
}

Error mongoCtx::ImportConfig(interfaces::Mount& mount) {
  return ImportData(*this, mount, TablesDb());
}

}  // namespace data_save
