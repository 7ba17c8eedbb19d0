#include "lib_util/wifiScan/wifi_scan.h"

#include <atomic>

namespace wifiScan {
namespace {

// Start-up sets the package's level to info; constant-initialised, so it is
// in place before any code runs.
constinit std::atomic<int> g_level{static_cast<int>(lib_util::log::Level::Info)};

}  // namespace

lib_util::log::Level LoggerLevel() { return static_cast<lib_util::log::Level>(g_level.load()); }

void SetLoggerLevel(lib_util::log::Level level) { g_level.store(static_cast<int>(level)); }

bool Wanted(lib_util::log::Level level) {
  return static_cast<int>(level) <= g_level.load(std::memory_order_relaxed) &&
         lib_util::log::Wanted(level);
}

}  // namespace wifiScan
