// The system interface list (read on "lo" only), its replacement by a
// double, and the hardware-address text.
#include "lib_util/hardware/iface_list/iface_list.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "adapters/connection/connection_helpers.h"
#include "adapters/connection/connection_status.h"
#include "adapters/connection/execute_command.h"
#include "languages/language/language.h"
#include "lib_util/hardware/iface_list/fake_interface_list.h"
#include "lib_util/hardware/net_check/net_check.h"
#include "lib_util/log/capture_sink.h"
#include "lib_util/process/recording_runner.h"
#include "support/error_matchers.h"

using test_support::IsOk;
using testing::Not;

namespace lib_util_test {
using connection_test::kEth1Mac;
namespace {

using Args = std::vector<std::string>;

TEST(SystemInterfaceList, ReadsTheLoopbackInterface) {
  auto list = iface_list::SystemList();
  auto [addrs, err] = list->Addrs("lo");
  ASSERT_THAT(err, IsOk());
  ASSERT_FALSE(addrs.empty());
  EXPECT_EQ(addrs[0], (iface_list::IPNet{{127, 0, 0, 1}, {255, 0, 0, 0}})) << "IPv4 first";

  auto [lo, lo_err] = list->InterfaceByName("lo");
  ASSERT_THAT(lo_err, IsOk());
  EXPECT_EQ(lo.Name, "lo");
  EXPECT_GT(lo.Index, 0);
  for (std::uint8_t b : lo.HardwareAddr) EXPECT_EQ(b, 0) << "loopback has no real hardware address";

  auto [none, none_err] = list->InterfaceByName("ctl-none0");
  ASSERT_THAT(none_err, Not(IsOk()));
  EXPECT_EQ(none_err.message(), "no such network interface: ctl-none0");
  auto [none_addrs, none_addrs_err] = list->Addrs("ctl-none0");
  EXPECT_TRUE(none_addrs.empty());
  EXPECT_THAT(none_addrs_err, IsOk());
}

TEST(SystemInterfaceList, IsInPlaceUnlessADoubleIs) {
  EXPECT_EQ(iface_list::Current(), iface_list::SystemList());
  {
    iface_list::FakeInterfaceList list;
    EXPECT_NE(iface_list::Current(), iface_list::SystemList());
    EXPECT_TRUE(iface_list::Current()->InterfaceByName("lo").second) << "the double has no lo";
  }
  EXPECT_EQ(iface_list::Current(), iface_list::SystemList());
}

TEST(HardwareAddr, FormatAndParse) {
  EXPECT_EQ(iface_list::HardwareAddrString({}), "");
  EXPECT_EQ(iface_list::HardwareAddrString(kEth1Mac), "00:1a:2b:3c:4d:5e");
  struct Case {
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {"00:1a:2b:3c:4d:5e", true},
      {"00:1A:2B:3C:4D:5E", true},
      {"00:1a:2b:3c:4d:5e:6f:70", true},
      {std::string("00:01:02:03:04:05:06:07:08:09:0a:0b:0c:0d:0e:0f:10:11:12:13"), true},
      {"", false},
      {"00:1a:2b:3c:4d", false},
      {"00:1a:2b:3c:4d:5e:6f", false},
      {"00:1a:2b:3c:4d:5g", false},
      {"00-1a-2b-3c-4d-5e", false},
      {"00:1a:2b:3c:4d:5e:", false},
      {"001a:2b:3c:4d:5e:6f", false},
  };
  for (const Case& c : cases) {
    auto [bytes, err] = iface_list::ParseMAC(c.text);
    EXPECT_EQ(!err, c.ok) << c.text;
    if (c.ok) {
      std::string lower = c.text;
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_EQ(iface_list::HardwareAddrString(bytes), lower);
    } else {
      EXPECT_TRUE(bytes.empty());
      EXPECT_EQ(err.message(), "address " + c.text + ": invalid MAC address");
    }
  }
}

}  // namespace
}  // namespace lib_util_test
