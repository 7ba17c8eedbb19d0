#include "adapters/hardware/reboot.h"

#include "lib_util/process/process.h"
#include "lib_util/settings.h"

namespace hardware {

std::string ExecuteReboot() {
  // The box is going down anyway; a failure leaves the page showing its text.
  return lib_util::process::run_program(lib_util::settings().reboot_program, {}).output;
}

}  // namespace hardware
