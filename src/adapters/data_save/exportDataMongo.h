// The configuration export: every collection of a list is written to
// "<collection>.json" in the process's working directory (relaxed Extended
// JSON, one document per line) from the local MongoDB server, then the Mount
// service moves the complete files onto the USB key. A file under that name
// is always whole: it is written as "<collection>.json.part" and renamed only
// once complete and closed; a failed collection leaves no file.
//
// Runs on the caller's thread and blocks it until the last collection is
// done. Not meant to run twice at once in one working directory (the files
// would be shared). The first export installs the signal watcher: from then
// on SIGINT or SIGTERM ends the process with status 1 and SIGPIPE is ignored.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "lib_util/error.h"
#include "uses_cases/interfaces/general_persistence.h"
#include "uses_cases/interfaces/mount.h"

namespace data_save {

// Exports the collections when a key is mounted, then moves the files of
// those that succeeded onto it (one ExecuteMv with their names in list
// order; none when every collection failed). No key: no error and nothing
// done. Otherwise the move's error when it fails; else, when collections
// failed, one of them as its name immediately followed by its failure text;
// else no error.
lib_util::Error ExportData(interfaces::GeneralPersistence& persistence,
                           interfaces::Mount& mount,
                           const std::vector<std::string>& tablesToExport);

// Exports each collection in list order; a failure does not stop the others.
// Answers the failures by collection name (empty when all succeeded).
std::map<std::string, lib_util::Error> DataExport(interfaces::GeneralPersistence& persistence,
                                                  const std::vector<std::string>& tablesToExport);

// Exports one collection of the persistence's database to "<name>.json". A
// name that is empty or holds "/" or NUL is refused before anything is run;
// otherwise handleExport's answer.
lib_util::Error ExportSingleTable(interfaces::GeneralPersistence& persistence,
                                  const std::string& name);

// Runs the export facility with an export command line ("-c", collection,
// "-d", database, "--jsonFormat=relaxed", "-o", file). A file already there
// is removed first. No error once the file is written whole, closed and
// named; otherwise no file is left and the translated failure is answered:
// "export parse mongo error", "can't create export", "output writter" (the
// file cannot be opened, or an earlier one removed) or "export writter" (a
// read, write or close failed).
lib_util::Error handleExport(const std::vector<std::string>& args);

// True for a name that may become part of a file name: not empty, no "/", no NUL.
bool IsUsableFileNamePart(const std::string& name);

}  // namespace data_save
