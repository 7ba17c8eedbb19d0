// The Wi-Fi scan package's logger: the process-wide logger seen through the
// package's own level, set to info at start-up (before main runs). Changing
// it affects only what this package logs, never the process-wide level.
// Thread-safe.
#pragma once

#include "lib_util/log/logger.h"

namespace wifiScan {

// The level of the package's logger (info unless changed).
lib_util::log::Level LoggerLevel();
void SetLoggerLevel(lib_util::log::Level level);
// True when a record of this level from the package goes anywhere: within the
// package's level and wanted by the process-wide logger.
bool Wanted(lib_util::log::Level level);

}  // namespace wifiScan
