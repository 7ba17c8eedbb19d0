/*
 * Runs one program to completion and returns its output paired with its error; a failed run is
 * logged and returned the same way as a successful one.
 */
#include "adapters/connection/execute_command.h"

#include "lib_util/log/logger.h"
#include "lib_util/process/process.h"

namespace connection {

namespace log = lib_util::log;

lib_util::Result<std::string> ExecuteCommand(const std::string& command,
                                             const std::vector<std::string>& args) {
  log::Info("Exec: " + command);
  auto result = lib_util::process::run_program(command, args);
  log::Info("Result:" + result.output);
  return {std::move(result.output), std::move(result.err)};
}

}  // namespace connection
