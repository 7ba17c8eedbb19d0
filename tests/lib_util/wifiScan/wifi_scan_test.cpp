// The Wi-Fi scan logger level.
#include "lib_util/wifiScan/wifi_scan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "adapters/energy_PE6/energy_pe6.h"
#include "adapters/input_stream/users.h"
#include "lib_util/fluid/fluid.h"
#include "lib_util/log/logger.h"
#include "lib_util/time/clock.h"
#include "uses_cases/use_case_maps.h"

namespace lib_util_test {
namespace {

TEST(WifiScanLogger, InfoAtStart) {
  using lib_util::log::Level;
  // Holds only if nothing earlier in the process changed this level, which is why the test puts
  // Info back at its end.
  EXPECT_EQ(wifiScan::LoggerLevel(), Level::Info);
  // The package's level gates its own records only.
  const Level process = lib_util::log::GetLevel();
  wifiScan::SetLoggerLevel(Level::Warn);
  EXPECT_EQ(lib_util::log::GetLevel(), process);
  // The threshold includes its own level: at Warn, an Info record is dropped and a Warn record
  // passes. The process level was read before the change, so the comparison above would show a
  // leak.
  EXPECT_FALSE(wifiScan::Wanted(Level::Info));
  EXPECT_TRUE(wifiScan::Wanted(Level::Warn));
  wifiScan::SetLoggerLevel(Level::Info);
}

}  // namespace
}  // namespace lib_util_test
