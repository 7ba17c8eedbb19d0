// The energy-meter reference tables.
#include "adapters/energy_PE6/energy_pe6.h"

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

#include "adapters/input_stream/users.h"
#include "lib_util/fluid/fluid.h"
#include "lib_util/log/logger.h"
#include "lib_util/time/clock.h"
#include "lib_util/wifiScan/wifi_scan.h"
#include "uses_cases/use_case_maps.h"

namespace energy_PE6_test {
namespace {

using energy_PE6::DevPE6;
using energy_PE6::DevPE6ToIpAddress;
using energy_PE6::LastTimeResetEnergyActive;
using energy_PE6::MAX_IP;
using energy_PE6::ModeCorresponding;
using energy_PE6::PE6_1;
using energy_PE6::PE6_2;
using energy_PE6::PE6_3;
using energy_PE6::PE6_4;
using energy_PE6::TiNumber;

// Pins the values that other code relies on when it looks up a meter, a transformer input or a
// mode. The size checks matter as much as the lookups: together they show that a table holds the
// listed keys and no others.
TEST(EnergyMeterTables, Contents) {
  EXPECT_EQ(static_cast<int>(PE6_1), 1);
  EXPECT_EQ(static_cast<int>(PE6_4), 4);
  // MAX_IP is one past the last meter, so a loop from PE6_1 up to but not including MAX_IP visits
  // all four.
  EXPECT_EQ(static_cast<int>(MAX_IP), 5);

  const auto& ip = DevPE6ToIpAddress();
  EXPECT_EQ(ip.size(), 4u);
  // The last number of the address is 210 plus the meter number, so meter 1 has 211 and meter 4
  // has 214.
  EXPECT_EQ(ip.at(PE6_1), "192.168.100.211");
  EXPECT_EQ(ip.at(PE6_2), "192.168.100.212");
  EXPECT_EQ(ip.at(PE6_3), "192.168.100.213");
  EXPECT_EQ(ip.at(PE6_4), "192.168.100.214");
  EXPECT_EQ(ip.count(static_cast<DevPE6>(0)), 0u);
  EXPECT_EQ(ip.count(MAX_IP), 0u);

  EXPECT_EQ(TiNumber(), (std::map<std::string, int>{{"T1", 1}, {"T2", 2}, {"T3", 3}}));

  const auto& modes = ModeCorresponding();
  EXPECT_EQ(modes.size(), 5u);
  EXPECT_EQ(modes.at("MODE_SINGLEPHASE"), 1);
  EXPECT_EQ(modes.at("MODE_THREEPHASE_PLUS_N"), 2);
  EXPECT_EQ(modes.at("MODE_THREEPHASE_BALANCED_PLUS_N"), 3);
  EXPECT_EQ(modes.at("MODE_THREEPHASE"), 4);
  EXPECT_EQ(modes.at("MODE_THREEPHASE_BALANCED"), 5);
  // Keys must match exactly: an extra underscore or lower case finds nothing.
  EXPECT_EQ(modes.count("MODE_SINGLE_PHASE"), 0u);
  EXPECT_EQ(modes.count("mode_singlephase"), 0u);

  EXPECT_TRUE(LastTimeResetEnergyActive().empty());
}

}  // namespace
}  // namespace energy_PE6_test
