// The network adapter: address validation and the log text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "lib_util/hardware/netifaces/netifaces.h"
#include "lib_util/log/capture_sink.h"
#include "lib_util/log/logger.h"
#include "support/error_matchers.h"

using test_support::IsOk;

namespace lib_util_test {
namespace {

using netifaces::NetworkAdapter;

// An empty want marks a refusal: the result must be an empty IP that prints as "" plus the fixed
// error text, so the String() comparison holds on both paths. FE80:0:0::1 is accepted but comes
// back shortened and in lower case.
TEST(NetifacesAdapter, ValidateIP) {
  struct Case {
    std::string text;
    std::string want;  // canonical form, or "" for "invalid IP address"
  } cases[] = {
      {"192.168.1.2", "192.168.1.2"},
      {"255.255.255.0", "255.255.255.0"},
      {"fe80::1", "fe80::1"},
      {"FE80:0:0::1", "fe80::1"},
      {"192.168.1.2/24", ""},
      {"", ""},
      {"256.1.1.1", ""},
      {"1.2.3", ""},
      {"01.2.3.4", ""},
      {" 1.2.3.4", ""},
      {"fe80::1%eth0", ""},
      {std::string("1.2.3.4\0", 8), ""},
      {std::string(100, '1'), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto [ip, err] = NetworkAdapter::validateIP(c.text);
    EXPECT_EQ(ip.String(), c.want);
    if (c.want.empty()) {
      EXPECT_TRUE(ip.empty());
      EXPECT_EQ(err.message(), "invalid IP address");
    } else {
      EXPECT_THAT(err, IsOk());
    }
  }
}

TEST(NetifacesAdapter, LogTextMasksTheKey) {
  NetworkAdapter a;
  a.Name = "wlan0";
  a.Auto = true;
  a.Address = netifaces::IP::Parse("10.0.0.5");
  a.AddrSource = netifaces::DHCP;
  a.AddrFamily = netifaces::INET;
  a.WifiSSID = "BoxNet";
  a.WifiPASSWD = "s3cr3t";
  // Hotplug and four addresses are not set, which gives the first false and the four nil texts;
  // DHCP and INET both print as 1.
  EXPECT_EQ(lib_util::log::Format("%v", a),
            "{wlan0 false true 10.0.0.5 <nil> <nil> <nil> <nil> 1 1 BoxNet ********}");
  EXPECT_EQ(lib_util::log::Format("%+v", a),
            "{Name:wlan0 Hotplug:false Auto:true Address:10.0.0.5 Netmask:<nil> Network:<nil> "
            "Broadcast:<nil> Gateway:<nil> AddrSource:1 AddrFamily:1 WifiSSID:BoxNet "
            "WifiPASSWD:********}");
  // Without a key no mask is printed. The mask's eight stars do not follow the key's length, which
  // was six above.
  a.WifiPASSWD.clear();
  EXPECT_EQ(lib_util::log::Format("%+v", a).find("********"), std::string::npos);
}

}  // namespace
}  // namespace lib_util_test
