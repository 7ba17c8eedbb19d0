// Mount: the USB-key service of the box, as the configuration export and
// import see it: is a key mounted, and move the exported files onto it. It is
// implemented outside this library; every System (system.h) is also a Mount.
//
// Implementations are expected to be safe for concurrent access from multiple
// threads without external synchronization.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lib_util/error.h"

namespace interfaces {

// Operations in slot order.
class Mount {
 public:
  using Error = lib_util::Error;

  virtual ~Mount() = default;

  // Moves the exported files "<name>.json" of the working directory, one per
  // name, onto the mounted key. No error once every file is moved; otherwise
  // the error, which the export returns unchanged and the export page shows.
  virtual Error ExecuteMv(const std::vector<std::string>& names) = 0;
  // Unmounts the key. No error once it is unmounted; otherwise the error.
  virtual Error ExecuteUmount() = 0;
  // The USB block devices present, as the service names them (name -> value),
  // or the error that kept it from listing them.
  virtual lib_util::Result<std::map<std::string, std::string>> GetUsbDevices() = 0;
  // Whether a key is mounted. When not, the text says why and is shown on the
  // screen (through the printer, so a catalogue key is translated); when it
  // is, the text is not used.
  virtual std::pair<std::string, bool> HasUsbAlreadyMounted() = 0;
  // Whether the given device is mounted.
  virtual bool IsUsbAlreadyMounted(const std::string& device) = 0;

 protected:
  Mount() = default;
  Mount(const Mount&) = default;
  Mount& operator=(const Mount&) = default;
};

}  // namespace interfaces
