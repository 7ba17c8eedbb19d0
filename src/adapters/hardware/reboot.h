// Rebooting the controller through the system's reboot program.
// Thread-safe; blocks until the program ends.
#pragma once

#include <string>

namespace hardware {

// Runs the reboot program ("reboot", found through the search path) with no
// arguments and answers its standard output. A failure is neither logged nor
// returned: the answer is then whatever output was collected, usually empty.
std::string ExecuteReboot();

}  // namespace hardware
