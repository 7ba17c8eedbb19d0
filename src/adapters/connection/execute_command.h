// ExecuteCommand: how the connection helpers run a system program ("/sbin/route",
// "systemctl"), with the program and its output in the log.
//
// Safe to call from several threads at once (the command layer is).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "lib_util/error.h"

namespace connection {

// Runs `command` with `args` through the command layer (no shell; a name
// without "/" is found through the search path) and waits for it to end.
// Logs "Exec: " + command before and "Result:" + the output after, at info
// level; the arguments are never logged. Answers the standard output captured
// (also on failure: what was written before the end) and the run's error
// (start failure, non-zero exit status or signal), empty on success.
lib_util::Result<std::string> ExecuteCommand(const std::string& command,
                                             const std::vector<std::string>& args);

}  // namespace connection
