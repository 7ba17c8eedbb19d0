// The run-time state set up at start: the use-case maps and the logged-in
// users.
#include "uses_cases/use_case_maps.h"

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
#include "lib_util/wifiScan/wifi_scan.h"

namespace uses_cases_test {
namespace {

using lib_util::Instant;

// When this process started, from the kernel's process table (to the
// second); empty when the process table cannot be read.
std::optional<Instant> ProcessStart() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  std::getline(stat, line);
  if (line.rfind(')') == std::string::npos || line.rfind(')') + 2 > line.size()) return {};
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string field;
  unsigned long long start_ticks = 0;
  for (int i = 3; i <= 22 && rest >> field; ++i) {
    if (i == 22) start_ticks = std::stoull(field);
  }
  std::ifstream sys("/proc/stat");
  long long btime = 0;
  for (std::string key; sys >> key;) {
    if (key == "btime") {
      sys >> btime;
      break;
    }
  }
  const long ticks = sysconf(_SC_CLK_TCK);
  if (btime == 0 || start_ticks == 0 || ticks <= 0) return {};
  return Instant::FromUnixMillis(btime * 1000 + static_cast<long long>(start_ticks) * 1000 / ticks);
}

TEST(UseCaseState, EmptyAtStartAndStartTimeSet) {
  EXPECT_TRUE(uses_cases::AlarmsFlagMap().empty());
  EXPECT_TRUE(uses_cases::RebootRecordMap().empty());
  EXPECT_TRUE(uses_cases::tempInputDatas().empty());
  EXPECT_TRUE(uses_cases::RawInputDataU1().empty());
  EXPECT_TRUE(uses_cases::RawInputDataU2().empty());
  EXPECT_TRUE(uses_cases::RawInputDataU3().empty());
  EXPECT_TRUE(uses_cases::RawInputDataU4().empty());
  EXPECT_TRUE(uses_cases::SensorErrorMap().empty());
  EXPECT_TRUE(uses_cases::SensorRecoveringMap().empty());
  EXPECT_TRUE(uses_cases::LowLevelTimeMap().empty());
  EXPECT_TRUE(uses_cases::internalEventTime().empty());
  EXPECT_TRUE(uses_cases::EnergyMeasure().empty());
  EXPECT_TRUE(input_stream::AllUsersMap().empty());
  EXPECT_EQ(uses_cases::activationChan().WaitingSenders(), 0);

  // Set during start-up, before the tests ran: within the process's start
  // second (the kernel gives it to the second) and now.
  const Instant t = uses_cases::lastCarteMeasureDataTime();
  EXPECT_FALSE(t.IsZero());
  EXPECT_LE(t, lib_util::clock::Now());
  if (const auto start = ProcessStart()) {
    EXPECT_GE(t, *start - std::chrono::seconds(2));
    EXPECT_LE(t, *start + std::chrono::seconds(2));
  }
}

TEST(UseCaseState, MapsAreSharedAndKeyedByRecords) {
  // One map for the process: what one caller puts in, another sees.
  uses_cases::SensorErrorMap()[{"unit-1", 103}] = 2;
  uses_cases::SensorErrorMap()[{"unit-1", 110}] = 1;
  uses_cases::SensorErrorMap()[{"unit-2", 103}] = 5;
  EXPECT_EQ(uses_cases::SensorErrorMap().size(), 3u);
  EXPECT_EQ((uses_cases::SensorErrorMap().at({"unit-1", 103})), 2u);
  uses_cases::internalEventTime()[{"cpu_temp", "box"}] = Instant::FromUnixMillis(1);
  EXPECT_EQ(uses_cases::internalEventTime().count({"cpu_temp", "other"}), 0u);
  uses_cases::AlarmsFlagMap()["unit-1"][103] = true;
  EXPECT_TRUE(uses_cases::AlarmsFlagMap().at("unit-1").at(103));
  uses_cases::SensorErrorMap().clear();
  uses_cases::internalEventTime().clear();
  uses_cases::AlarmsFlagMap().clear();
}

}  // namespace
}  // namespace uses_cases_test
