// The reference tables and run-time state set up at start: the energy-meter
// tables, the refrigerant names, the use-case maps, the activation hand-off,
// the logged-in users and the Wi-Fi scan logger level.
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
#include "uses_cases/use_case_maps.h"

namespace entities_b_test {
namespace {

using lib_util::Instant;

TEST(EnergyMeterTables, Contents) {
  using namespace energy_PE6;
  EXPECT_EQ(static_cast<int>(PE6_1), 1);
  EXPECT_EQ(static_cast<int>(PE6_4), 4);
  EXPECT_EQ(static_cast<int>(MAX_IP), 5);

  const auto& ip = DevPE6ToIpAddress();
  EXPECT_EQ(ip.size(), 4u);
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
  EXPECT_EQ(modes.count("MODE_SINGLE_PHASE"), 0u);
  EXPECT_EQ(modes.count("mode_singlephase"), 0u);

  EXPECT_TRUE(LastTimeResetEnergyActive().empty());
}

TEST(FluidTables, NameCorrespondence) {
  EXPECT_EQ(static_cast<int>(fluid::LIQUIDE), 0);
  EXPECT_EQ(static_cast<int>(fluid::VAPEUR), 1);

  const auto& names = fluid::NameCorrespondence();
  EXPECT_EQ(names.size(), 93u);
  const std::vector<std::pair<std::string, std::string>> lookups = {
      {"ammonia", "AMMONIA.FLD"},   {"R1233zd(E)", "R1233ZDE.FLD"}, {"R134a", "R134A.FLD"},
      {"R1234ze(E)", "R1234ZEE.FLD"}, {"R1234yf", "R1234YF.FLD"},   {"CO2", "CO2.FLD"},
      {"R227EA", "R227EA.FLD"},     {"R404A", "R404A.MIX"},         {"R513D", "R513D.MIX"},
      {"R500", "R500.MIX"},         {"R516A", "R516A.MIX"},         {"R22", "R22.FLD"},
  };
  for (const auto& [name, file] : lookups) {
    ASSERT_EQ(names.count(name), 1u) << name;
    EXPECT_EQ(names.at(name), file);
  }
  for (const char* absent : {"R744", "R134A", "AMMONIA", "r22", "R1233ZDE", ""}) {
    EXPECT_EQ(names.count(absent), 0u) << absent;
  }

  // Every file name is the refrigerant's name in upper case without
  // parentheses, 16 fluids and 77 blends.
  int fld = 0, mix = 0;
  for (const auto& [name, file] : names) {
    std::string upper;
    for (char c : name) {
      if (c != '(' && c != ')') upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const std::string ext = file.size() > 4 ? file.substr(file.size() - 4) : "";
    EXPECT_TRUE(ext == ".FLD" || ext == ".MIX") << file;
    EXPECT_EQ(file.substr(0, file.size() - 4), upper) << name;
    (ext == ".FLD" ? fld : mix)++;
  }
  EXPECT_EQ(fld, 16);
  EXPECT_EQ(mix, 77);
}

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

TEST(ActivationHandOff, SenderWaitsForAReceiver) {
  auto& chan = uses_cases::activationChan();
  std::atomic<bool> sent{false};
  std::thread sender([&] {
    chan.Send(true);
    sent = true;
  });
  // The sender is inside Send; with no buffer it cannot have returned.
  while (chan.WaitingSenders() == 0) std::this_thread::yield();
  EXPECT_FALSE(sent.load());
  EXPECT_TRUE(chan.Receive());
  sender.join();
  EXPECT_TRUE(sent.load());
  EXPECT_EQ(chan.WaitingSenders(), 0);
}

TEST(ActivationHandOff, ValuesArriveInOrderOfOffering) {
  uses_cases::HandOff<int> chan;
  std::thread first([&] { chan.Send(1); });
  while (chan.WaitingSenders() < 1) std::this_thread::yield();
  std::thread second([&] { chan.Send(2); });
  while (chan.WaitingSenders() < 2) std::this_thread::yield();
  // Both wait; the first offered value is taken first, then the second.
  const int a = chan.Receive();
  const int b = chan.Receive();
  first.join();
  second.join();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);

  // A receiver that comes first waits for the sender.
  std::thread receiver([&] { EXPECT_EQ(chan.Receive(), 7); });
  chan.Send(7);
  receiver.join();
}

TEST(WifiScanLogger, InfoAtStart) {
  using lib_util::log::Level;
  EXPECT_EQ(wifiScan::LoggerLevel(), Level::Info);
  // The package's level gates its own records only.
  const Level process = lib_util::log::GetLevel();
  wifiScan::SetLoggerLevel(Level::Warn);
  EXPECT_EQ(lib_util::log::GetLevel(), process);
  EXPECT_FALSE(wifiScan::Wanted(Level::Info));
  EXPECT_TRUE(wifiScan::Wanted(Level::Warn));
  wifiScan::SetLoggerLevel(Level::Info);
}

}  // namespace
}  // namespace entities_b_test
