// The refrigerant names.
#include "lib_util/fluid/fluid.h"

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
#include "lib_util/log/logger.h"
#include "lib_util/time/clock.h"
#include "lib_util/wifiScan/wifi_scan.h"
#include "uses_cases/use_case_maps.h"

namespace lib_util_test {
namespace {

TEST(FluidTables, NameCorrespondence) {
  EXPECT_EQ(static_cast<int>(fluid::LIQUIDE), 0);
  EXPECT_EQ(static_cast<int>(fluid::VAPEUR), 1);

  const auto& names = fluid::NameCorrespondence();
  EXPECT_EQ(names.size(), 93u);
  const std::vector<std::pair<std::string, std::string>> lookups = {
      {"ammonia", "AMMONIA.FLD"},
      {"R1233zd(E)", "R1233ZDE.FLD"},
      {"R134a", "R134A.FLD"},
      {"R1234ze(E)", "R1234ZEE.FLD"},
      {"R1234yf", "R1234YF.FLD"},
      {"CO2", "CO2.FLD"},
      {"R227EA", "R227EA.FLD"},
      {"R404A", "R404A.MIX"},
      {"R513D", "R513D.MIX"},
      {"R500", "R500.MIX"},
      {"R516A", "R516A.MIX"},
      {"R22", "R22.FLD"},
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
      if (c != '(' && c != ')')
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const std::string ext = file.size() > 4 ? file.substr(file.size() - 4) : "";
    EXPECT_TRUE(ext == ".FLD" || ext == ".MIX") << file;
    EXPECT_EQ(file.substr(0, file.size() - 4), upper) << name;
    (ext == ".FLD" ? fld : mix)++;
  }
  EXPECT_EQ(fld, 16);
  EXPECT_EQ(mix, 77);
}

}  // namespace
}  // namespace lib_util_test
