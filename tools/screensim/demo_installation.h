// The simulator's demo installation: three units, the cards of the first two
// (a measure card, a GPIO card and an energy meter for unit "1", a GPIO card
// for unit "2") and a controller record with a demo access-point key.
//
// Writing it replaces the documents with the demo's own identifiers (and the
// one controller record) and leaves every other document as it is.
#pragma once

#include "lib_util/error.h"
#include "uses_cases/interfaces/persistence.h"

namespace screensim {

// The access-point key of the demo controller.
inline constexpr const char* kDemoAccessKey = "demo-ap-key-4821";
// Its serial number, which names the files on the USB key.
inline constexpr const char* kDemoSerial = "SIM0001";

// Writes the demo installation; the first failing store's error, else none.
lib_util::Error WriteDemoInstallation(interfaces::Persistence& persistence);

}  // namespace screensim
