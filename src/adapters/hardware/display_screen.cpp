#include "adapters/hardware/display_screen.h"

#include "lib_util/log/logger.h"
#include "lib_util/process/process.h"

namespace hardware {

namespace log = lib_util::log;

lib_util::Error DisplayOnScreen(const std::string& message) {
  auto [output, err] = lib_util::process::run_program(command(), {"-c", "-f0", "-m", message});
  if (err) {
    log::Error("error when display to screen:", err);
    return err;
  }
  log::Info(output);
  return lib_util::Error();
}

lib_util::Error StandByScreen() {
  auto [output, err] = lib_util::process::run_program(commandS(), {"start"});
  if (err) {
    log::Info("error: = ", err);
    return err;
  }
  log::Debug(output);
  return lib_util::Error();
}

}  // namespace hardware
