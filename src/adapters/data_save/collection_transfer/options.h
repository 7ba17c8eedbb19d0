// The command lines of the collection export and import. Only the options
// below are known; anything else (another option, a positional argument, a
// missing value or a missing required option) is a parse error.
//
//   export: -c/--collection NAME  -d/--db NAME  -o/--out FILE  [--jsonFormat=relaxed]
//   import: -c/--collection NAME  -d/--db NAME  --file=FILE    [--type=json]
//
// Values come as "-c NAME", "-cNAME", "-c=NAME", "--collection NAME" or
// "--collection=NAME"; an option given twice keeps its last value.
// Plain functions; safe to call from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lib_util/error.h"

namespace data_save::transfer {

struct ExportOptions {
  std::string collection;
  std::string db;
  std::string out;  // the output file
  // Documents per reply asked of the server; 0 (no command line option sets
  // it) leaves the server's default.
  int32_t batch_size = 0;
};

struct ImportOptions {
  std::string collection;
  std::string db;
  std::string file;  // the input file, one JSON document per line
};

// The options of an export command line, or the parse error.
lib_util::Result<ExportOptions> ParseExportOptions(const std::vector<std::string>& args);
// The options of an import command line, or the parse error.
lib_util::Result<ImportOptions> ParseImportOptions(const std::vector<std::string>& args);

}  // namespace data_save::transfer
