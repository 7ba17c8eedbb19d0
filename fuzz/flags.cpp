// Fuzz driver of the option parsers: the input is a command line, its
// arguments separated by NUL bytes, parsed by a FlagSet declared like
// alarmpush's (where "-h" is an option), by one without "h" and with an
// integer option, and by the export and import command lines.
// Checks: an error has a message and a success none; the arguments left
// after the options are the tail of the command line; ParseCommandLine
// answers the status that goes with Parse's outcome.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "adapters/data_save/collection_transfer/options.h"
#include "check.h"
#include "lib_util/flags/command_line.h"
#include "lib_util/flags/flag_set.h"

namespace {

using lib_util::flags::FlagSet;
using lib_util::flags::ParseResult;

void DeclareWithH(FlagSet& set) {
  set.String("h", "localhost", "Database host IP address");
  set.String("d", "glacette_db", "Database name");
  set.Bool("v", false, "Show verbose comments");
}

void DeclareWithoutH(FlagSet& set) {
  set.String("host", "", "host name");
  set.Bool("v", false, "verbose");
  set.Int("modem", 0, "signal level");
}

bool IsTail(const std::vector<std::string>& tail, const std::vector<std::string>& all) {
  if (tail.size() > all.size()) return false;
  std::size_t off = all.size() - tail.size();
  for (std::size_t i = 0; i < tail.size(); ++i) {
    if (tail[i] != all[off + i]) return false;
  }
  return true;
}

void CheckFlagSet(void (*declare)(FlagSet&), const std::vector<std::string>& args) {
  FlagSet set("fuzz");
  declare(set);
  ParseResult r = set.Parse(args);
  FUZZ_CHECK(r.outcome == ParseResult::Outcome::kError ? static_cast<bool>(r.error) : !r.error,
             "an error exactly on the error outcome");
  if (r.parsed()) FUZZ_CHECK(IsTail(r.args, args), "the arguments left are the tail");
  (void)set.Usage();

  FlagSet again("fuzz");
  declare(again);
  std::ostringstream out;
  std::vector<std::string> rest;
  std::optional<int> status = lib_util::flags::ParseCommandLine(again, args, out, &rest);
  switch (r.outcome) {
    case ParseResult::Outcome::kParsed:
      FUZZ_CHECK(!status && rest == r.args, "parsed: no status, the same arguments left");
      break;
    case ParseResult::Outcome::kHelp:
      FUZZ_CHECK(status == 0, "help: status 0");
      break;
    case ParseResult::Outcome::kError:
      FUZZ_CHECK(status == 2, "error: status 2");
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args;
  if (size > 0) {
    std::string all(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    for (;;) {
      std::size_t nul = all.find('\0', start);
      args.push_back(all.substr(start, nul == std::string::npos ? std::string::npos : nul - start));
      if (nul == std::string::npos) break;
      start = nul + 1;
    }
  }
  CheckFlagSet(DeclareWithH, args);
  CheckFlagSet(DeclareWithoutH, args);
  (void)data_save::transfer::ParseExportOptions(args);
  (void)data_save::transfer::ParseImportOptions(args);
  return 0;
}
