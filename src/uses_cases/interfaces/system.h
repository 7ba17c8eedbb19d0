// System: the system services of the box: the USB key (every System is a
// Mount, so the pages hand theirs to the export and import), a message on the
// display, and the reboot. It is implemented outside this library.
//
// Implementations are expected to be safe for concurrent access from multiple
// threads without external synchronization.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lib_util/error.h"
#include "uses_cases/interfaces/mount.h"

namespace interfaces {

// Operations in slot order; the Mount operations keep their contracts
// (mount.h) and are repeated here only to show that order.
class System : public Mount {
 public:
  // Shows `message` on the box's display. No error once shown; otherwise the error.
  virtual Error DisplayMessage(const std::string& message) = 0;
  Error ExecuteMv(const std::vector<std::string>& names) override = 0;
  Error ExecuteUmount() override = 0;
  lib_util::Result<std::map<std::string, std::string>> GetUsbDevices() override = 0;
  std::pair<std::string, bool> HasUsbAlreadyMounted() override = 0;
  bool IsUsbAlreadyMounted(const std::string& device) override = 0;
  // Reboots the box; `message` goes with the request (its use is the
  // service's). No error when the reboot is under way; otherwise the error.
  virtual Error RebootDevice(const std::string& message) = 0;

 protected:
  System() = default;
  System(const System&) = default;
  System& operator=(const System&) = default;
};

}  // namespace interfaces
