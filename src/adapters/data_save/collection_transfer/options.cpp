/*
 * Turns the arguments of an export or import command into filled option structs. Each public
 * parser builds a table tying option names to the strings they fill, lets one shared loop walk the
 * arguments, then checks the required values and the one accepted format. The first error stops
 * the later checks and is returned next to the options filled so far.
 */
#include "adapters/data_save/collection_transfer/options.h"

#include <string_view>

namespace data_save::transfer {
namespace {

using lib_util::Error;

struct Option {
  char short_name;  // 0: long form only
  std::string_view long_name;
  // Points at the caller's string, so a default set there stays when the option is absent.
  std::string* value;
};

// Fills the options' values from `args`.
Error Parse(const std::vector<std::string>& args, const std::vector<Option>& known) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    const Option* opt = nullptr;
    std::string_view inline_value;
    bool has_inline = false;
    // A bare "--" is too short for this branch and is no short option either, so it ends as an
    // unexpected argument.
    if (arg.size() > 2 && arg.substr(0, 2) == "--") {
      std::string_view name = arg.substr(2);
      if (auto eq = name.find('='); eq != std::string_view::npos) {
        inline_value = name.substr(eq + 1);
        has_inline = true;
        name = name.substr(0, eq);
      }
      for (const auto& o : known) {
        if (o.long_name == name) opt = &o;
      }
    } else if (arg.size() >= 2 && arg[0] == '-' && arg[1] != '-') {
      for (const auto& o : known) {
        if (o.short_name != 0 && o.short_name == arg[1]) opt = &o;
      }
      if (arg.size() > 2) {
        // Skips the dash and letter, and an "=" after them: "-cunits" and "-c=units" both give
        // "units", while "-c=" gives an empty value that Require later reports as missing.
        inline_value = arg.substr(arg[2] == '=' ? 3 : 2);
        has_inline = true;
      }
    } else {
      return Error("unexpected argument '" + std::string(arg) + "'");
    }
    if (opt == nullptr) return Error("unknown option '" + std::string(arg) + "'");
    // Without an inline value the next argument is consumed as it stands, even with a leading
    // dash; advancing i keeps it from being read as an option.
    if (has_inline) {
      *opt->value = std::string(inline_value);
    } else if (i + 1 < args.size()) {
      *opt->value = args[++i];
    } else {
      return Error("expected argument for flag '" + std::string(arg) + "'");
    }
  }
  return {};
}

Error Require(const std::string& value, std::string_view what) {
  if (value.empty()) return Error("missing " + std::string(what));
  return {};
}

}  // namespace

lib_util::Result<ExportOptions> ParseExportOptions(const std::vector<std::string>& args) {
  ExportOptions o;
  std::string format = "relaxed";
  Error err = Parse(args,
                    {{'c', "collection", &o.collection},
                     {'d', "db", &o.db},
                     {'o', "out", &o.out},
                     {0, "jsonFormat", &format}});
  if (!err) err = Require(o.collection, "collection (-c)");
  if (!err) err = Require(o.db, "database (-d)");
  if (!err) err = Require(o.out, "output file (-o)");
  if (!err && format != "relaxed") err = Error("unsupported --jsonFormat '" + format + "'");
  return {o, err};
}

lib_util::Result<ImportOptions> ParseImportOptions(const std::vector<std::string>& args) {
  ImportOptions o;
  std::string type = "json";
  Error err = Parse(args,
                    {{'c', "collection", &o.collection},
                     {'d', "db", &o.db},
                     {0, "file", &o.file},
                     {0, "type", &type}});
  if (!err) err = Require(o.collection, "collection (-c)");
  if (!err) err = Require(o.db, "database (-d)");
  if (!err) err = Require(o.file, "input file (--file)");
  if (!err && type != "json") err = Error("unsupported --type '" + type + "'");
  return {o, err};
}

}  // namespace data_save::transfer
