// The option handling of a program's `main`: parse the command line, and on
// help or a bad option write what the user must see and answer the exit
// status. Ending the process is left to the caller, so this is testable.
//
// Not thread-safe (it parses into the caller's FlagSet).
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "lib_util/flags/flag_set.h"

namespace lib_util::flags {

// Parses `args` (the arguments after the program name) into `flags`.
// Answers std::nullopt when the options parsed, with the remaining arguments
// in `*rest` when given. On help, writes the usage to `out` and answers 0; on a
// bad option, writes the error line, then the usage, and answers 2.
std::optional<int> ParseCommandLine(FlagSet& flags,
                                    const std::vector<std::string>& args,
                                    std::ostream& out,
                                    std::vector<std::string>* rest = nullptr);

// The same for `main`'s arguments (argv[0], the program, is skipped).
std::optional<int> ParseCommandLine(FlagSet& flags,
                                    int argc,
                                    const char* const* argv,
                                    std::ostream& out,
                                    std::vector<std::string>* rest = nullptr);

}  // namespace lib_util::flags
