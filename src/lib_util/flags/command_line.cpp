/*
 * Turns the outcome of FlagSet::Parse into what the user reads and an optional exit status. The
 * argc/argv overload only copies its arguments into strings and hands them to the vector overload,
 * so both follow the same path.
 */
#include "lib_util/flags/command_line.h"

namespace lib_util::flags {

std::optional<int> ParseCommandLine(FlagSet& flags,
                                    const std::vector<std::string>& args,
                                    std::ostream& out,
                                    std::vector<std::string>* rest) {
  ParseResult r = flags.Parse(args);
  switch (r.outcome) {
    case ParseResult::Outcome::kParsed:
      // Only a successful parse touches `*rest`; after help or an error the caller's vector keeps
      // its old contents.
      if (rest != nullptr) *rest = std::move(r.args);
      return std::nullopt;
    case ParseResult::Outcome::kHelp:
      out << flags.Usage();
      out.flush();
      return 0;
    case ParseResult::Outcome::kError:
      break;
  }
  out << r.error.message() << '\n' << flags.Usage();
  out.flush();
  return 2;
}

std::optional<int> ParseCommandLine(FlagSet& flags,
                                    int argc,
                                    const char* const* argv,
                                    std::ostream& out,
                                    std::vector<std::string>* rest) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return ParseCommandLine(flags, args, out, rest);
}

}  // namespace lib_util::flags
