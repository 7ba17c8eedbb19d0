// The configuration import: every collection of a list is read from the file
// "<import dir><serial number>-<collection>.json" of the USB key (import dir
// lib_util::settings().usb_import_dir, "/media/usb_drive/" on the box) into the
// local MongoDB server, inserting documents beside those already stored.
//
// Runs on the caller's thread and blocks it until the last collection is
// done. The first import installs the signal watcher: from then on SIGINT or
// SIGTERM ends the process with status 1 and SIGPIPE is ignored.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "lib_util/error.h"
#include "uses_cases/interfaces/general_persistence.h"
#include "uses_cases/interfaces/mount.h"
#include "uses_cases/interfaces/persistence.h"

namespace data_save {

// Imports the collections from the files named after the stored controller's
// serial number (empty when the controller does not read). No error when
// every collection imported or had no file; otherwise "import errors: " and,
// for each failed collection, its name, ": " and its failure text, joined by
// "; " in no set order. A serial number holding "/" or NUL reads no file and
// answers "import errors: invalid serial number". `mount` is not consulted.
lib_util::Error ImportData(interfaces::Persistence& persistence,
                           interfaces::Mount& mount,
                           const std::vector<std::string>& tablesToImport);

// Imports each collection in list order; a failure does not stop the others.
// Answers the failures by collection name (empty when none failed).
std::map<std::string, lib_util::Error> DataImport(interfaces::GeneralPersistence& persistence,
                                                  const std::vector<std::string>& tablesToImport,
                                                  const std::string& controllerNumber);

// Imports one collection from its file. No file there: no error, nothing
// done. A collection name or serial number that is empty (the name) or holds
// "/" or NUL is refused before any file is read. Otherwise handleImport's
// answer.
lib_util::Error ImportTable(interfaces::GeneralPersistence& persistence,
                            const std::string& tableName,
                            const std::string& controllerNumber);

// Runs the import facility with an import command line ("-c", collection,
// "-d", database, "--file=" + file, "--type=json"), and logs the counts of
// documents imported and failed. No error once every line of the file was
// read and sent (documents the server refused one by one, a duplicate "_id",
// are only counted); otherwise the error "error is~encountered": a line that
// does not parse or is too long or too large (the others still imported), an
// unreadable file, a lost server.
lib_util::Error handleImport(const std::vector<std::string>& args);

}  // namespace data_save
