// The pieces of the connection status one by one, on doubles: the route
// program is a recorded run, the interface list a FakeInterfaceList.
#include "adapters/connection/connection_status.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "adapters/connection/execute_command.h"
#include "connection_helpers.h"
#include "languages/language/language.h"
#include "lib_util/hardware/iface_list/fake_interface_list.h"
#include "lib_util/hardware/iface_list/iface_list.h"
#include "lib_util/hardware/net_check/net_check.h"
#include "lib_util/log/capture_sink.h"
#include "lib_util/process/recording_runner.h"
#include "support/error_matchers.h"

using test_support::IsOk;

namespace connection_test {
namespace {

using lib_util::log::CaptureSink;
using lib_util::log::Level;
using lib_util::process::RecordingRunner;
using Args = std::vector<std::string>;

TEST(DefaultInterfaceUsed, TakesTheEighthColumnOfTheFirstDefaultLine) {
  struct Case {
    const char* fixture;
    int status;
    std::string want;
  };
  const Case cases[] = {
      {"route_eth1", 0, "eth1"},
      {"route_wlan0", 0, "wlan0"},
      {"route_ppp0", 0, "ppp0"},
      {"route_two_defaults", 0, "wlan0"},
      {"route_no_default", 0, ""},
      // "default" anywhere in the line, columns split at tabs too; a line with
      // fewer than eight columns is passed over.
      {"route_odd_lines", 0, "wlan0"},
      // A failing run counts as no output, whatever it printed.
      {"route_eth1", 1, ""},
  };
  for (const Case& c : cases) {
    RecordingRunner runner;
    runner.SetAnswer("/sbin/route", ReadFixture(c.fixture), c.status);
    EXPECT_EQ(connection::defaultInterfaceUsed(), c.want) << c.fixture << " status " << c.status;
    ASSERT_EQ(runner.Runs().size(), 1u);
    EXPECT_TRUE(runner.Runs()[0].args.empty());
  }
  RecordingRunner runner;
  // A program that cannot start gives the same empty name as a table without a default route, so
  // this result alone does not tell the two apart.
  runner.SetStartFailure("/sbin/route");
  EXPECT_EQ(connection::defaultInterfaceUsed(), "");
}

TEST(DefaultInterfaceUsed, FollowsTheRouteProgramSetting) {
  test_support::ScopedSettings guard;
  lib_util::settings().route_program = "/opt/test/route";
  RecordingRunner runner;
  // Only the program of the setting has an answer here, and the last check makes sure that the
  // usual path was not run as well.
  runner.SetAnswer("/opt/test/route", ReadFixture("route_eth1"));
  EXPECT_EQ(connection::defaultInterfaceUsed(), "eth1");
  EXPECT_TRUE(runner.RunsOf("/sbin/route").empty());
}

TEST(GetCurrentCnxInfos, AddressMaskAndHardwareAddressWithTheirLogLines) {
  iface_list::FakeInterfaceList list;
  list.Add("eth1", kEth1Mac, {{"10.20.0.5", "255.255.0.0"}, {"10.30.0.5", "255.255.255.0"}});
  CaptureSink sink;

  // Mind the order of the results: the hardware address comes before the mask, and all three are
  // strings, so a swap would still compile.
  auto [ip, mac, mask, err] = connection::getCurrentCnxInfos("eth1");
  EXPECT_EQ(ip, "10.20.0.5") << "the first address only";
  EXPECT_EQ(mac, "00:1a:2b:3c:4d:5e");
  EXPECT_EQ(mask, "ffff0000");
  EXPECT_THAT(err, IsOk());
  // An exact list, so the wording and the order of these lines are fixed, down to the mask logged
  // without a label.
  EXPECT_EQ(sink.Messages(Level::Info),
            (Args{"Current IP address : 10.20.0.5",
                  "ffff0000",
                  "Hardware name : eth1",
                  "MAC address : 00:1a:2b:3c:4d:5e",
                  "Physical hardware address :00:1a:2b:3c:4d:5e"}));
  EXPECT_TRUE(sink.MessagesUpTo(Level::Warn).empty());
}

TEST(GetCurrentCnxInfos, EdgeCases) {
  struct Case {
    const char* name;
    std::string iface;
    std::string want_ip, want_mac, want_mask;
    // Apart from want_errors on purpose: a hardware address that cannot be parsed is logged at
    // error level yet gives no error, while an interface that is not found does both.
    bool want_err;
    std::vector<std::string> want_errors;  // error-level lines
  };
  // clang-format off
  const Case cases[] = {
      {"no hardware address", "ppp0", "100.64.12.7", "", "ffffffff", false,
       {"No able to parse MAC address : address : invalid MAC address"}},
      {"hardware address of an odd length", "wlan0", "", "", "", false,
       {"No able to parse MAC address : address 01:02:03: invalid MAC address"}},
      {"first address IPv6, an IPv4 one after it", "wlan0", "", "b8:27:eb:0a:ff:01", "", false, {}},
      {"IPv4 address held in IPv6 form", "eth1", "10.20.0.9", "00:1a:2b:3c:4d:5e", "ffffff00",
       false, {}},
      {"interface not found", "eth1", "", "", "", true, {"no such network interface: eth1"}},
      {"interface without an address", "eth1", "", "00:1a:2b:3c:4d:5e", "", false, {}},
      {"not an uplink", "eth0", "", "", "", false, {}},
      {"not an uplink", "lo", "", "", "", false, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    iface_list::FakeInterfaceList list;
    // The case's name decides which interface is added below, so a renamed case needs the same
    // change in these comparisons. "interface not found" adds nothing, which is its point.
    std::string n = c.name;
    // eth0 and lo are present in each case, so the empty answers for them come from their names
    // and not from a missing interface.
    list.Add("eth0", kEth1Mac, {{"192.168.100.1", "255.255.255.0"}});
    list.Add("lo", {0, 0, 0, 0, 0, 0}, {{"127.0.0.1", "255.0.0.0"}});
    if (n == "no hardware address") list.Add("ppp0", {}, {{"100.64.12.7", "255.255.255.255"}});
    // Three bytes print as 01:02:03, which is no valid hardware address; the result is left empty
    // and the text appears in the log line.
    if (n == "hardware address of an odd length") list.Add("wlan0", {1, 2, 3}, {});
    if (n == "first address IPv6, an IPv4 one after it") {
      list.Add("wlan0",
               kWlanMac,
               {{"fe80::1", "ffff:ffff:ffff:ffff::"}, {"192.168.1.50", "255.255.255.0"}});
    }
    if (n == "IPv4 address held in IPv6 form") {
      // The last four bytes of this mask are ff ff ff 00, hence the ffffff00 expected, and the
      // address loses its ::ffff: prefix.
      list.Add("eth1", kEth1Mac, {{"::ffff:10.20.0.9", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ff00"}});
    }
    if (n == "interface without an address") list.Add("eth1", kEth1Mac, {});
    CaptureSink sink;

    auto [ip, mac, mask, err] = connection::getCurrentCnxInfos(c.iface);
    EXPECT_EQ(ip, c.want_ip) << n;
    EXPECT_EQ(mac, c.want_mac) << n;
    EXPECT_EQ(mask, c.want_mask) << n;
    EXPECT_EQ(static_cast<bool>(err), c.want_err) << n;
    EXPECT_EQ(sink.Messages(Level::Error), c.want_errors) << n;
    if (n == "not an uplink") {
      EXPECT_EQ(list.Calls(), 0) << c.iface << ": not looked up";
      EXPECT_TRUE(sink.Records().empty()) << c.iface;
    }
  }
}

TEST(GetCurrentCnxInfos, AFailedListingIsIgnored) {
  iface_list::FakeInterfaceList list;
  list.Add("wlan0", kWlanMac, {{"192.168.1.50", "255.255.255.0"}});
  // The failed listing costs the address and the mask, but the interface itself is still found, so
  // its hardware address is answered and there is no error.
  list.SetListError(lib_util::Error("cannot list network interfaces: test"));
  auto [ip, mac, mask, err] = connection::getCurrentCnxInfos("wlan0");
  EXPECT_EQ(ip, "");
  EXPECT_EQ(mask, "");
  EXPECT_EQ(mac, "b8:27:eb:0a:ff:01");
  EXPECT_THAT(err, IsOk());
}

// Digits are decoded two at a time and four bytes are needed; with fewer the answer is empty, not
// a partial mask. "ff ffff00" gives one byte, stops at the pair with the space, and so answers
// nothing.
TEST(MaskFromHex, PairsUpToTheFirstBadOneThenTheFirstFourBytes) {
  struct Case {
    std::string hex, want;
  };
  const Case cases[] = {
      {"ffffff00", "255.255.255.0"},
      {"ffff0000", "255.255.0.0"},
      {"FFFFFFFF", "255.255.255.255"},
      {"ffffffffffffff00", "255.255.255.255"},  // longer: the first four bytes
      {"ffffff0", ""},                          // three whole pairs
      {"ffffffzz", ""},                         // stops at the bad pair
      {"ffffff00zz", "255.255.255.0"},          // four bytes before the bad pair
      {"ff ffff00", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(connection::maskFromHex(c.hex), c.want) << c.hex;
}

TEST(CheckNetwork, FlagAndTranslatedMessage) {
  RecordingRunner runner;
  CaptureSink sink;
  runner.SetAnswer("/usr/bin/nslookup", "", 0);
  // The exit status of the lookup gives the flag. The message is filled in for a failure and empty
  // for a success.
  EXPECT_EQ(connection::checkNetwork("10.20.0.5", "broker.example.test"),
            std::make_pair(true, std::string()));
  EXPECT_TRUE(sink.Has(Level::Info, "Vexmora Server is alive OK"));

  runner.SetAnswer("/usr/bin/nslookup", "", 1);
  EXPECT_EQ(connection::checkNetwork("10.20.0.5", "broker.example.test"),
            std::make_pair(false, std::string("Vexmora Server NOT found, please check")));
  languages::language::localizer.Set("fr_FR");
  auto [ok, message] = connection::checkNetwork("", "broker.example.test");
  languages::language::localizer.Set("en_GB");
  EXPECT_FALSE(ok);
  EXPECT_EQ(message, "Serveur Vexmora~~NON trouve,~~verifiez svp");
  // Still the one line of the first check: the two failed checks added none.
  EXPECT_EQ(sink.Count(Level::Info, "Vexmora Server is alive OK"), 1);
}

// The interface name picks a position in the file, the third stanza for eth1 and the fourth for
// wlan0, and the method found there gives the word: dhcp is "on", static is "off". Other names and
// methods give an empty text.
TEST(GetDhcpOrStatic, StanzaByPositionFromTheFileOfTheSetting) {
  test_support::ScopedSettings guard;
  struct Case {
    const char* file;
    std::string iface, want;
  };
  const Case cases[] = {
      {"interfaces_box", "eth1", "off"},
      {"interfaces_box", "wlan0", "on"},
      {"interfaces_box", "ppp0", ""},
      {"interfaces_box", "eth0", ""},
      {"interfaces_box", "lo", ""},
      // The third stanza is the Ethernet uplink's, whatever its name says.
      {"interfaces_by_position", "eth1", "on"},
      {"interfaces_by_position", "wlan0", "off"},
      // Neither dhcp nor static.
      {"interfaces_other_methods", "eth1", ""},
      {"interfaces_other_methods", "wlan0", ""},
      // Too few stanzas: nothing read outside the list.
      {"interfaces_short", "eth1", ""},
      {"interfaces_short", "wlan0", ""},
      {"interfaces_three", "eth1", "on"},
      {"interfaces_three", "wlan0", ""},
      {"no_such_file", "eth1", ""},
  };
  for (const Case& c : cases) {
    // Set anew for each case, as the path is taken from the settings when the function is called.
    // interfaces_three has a third stanza but no fourth, hence "on" for eth1 and nothing for
    // wlan0.
    lib_util::settings().interfaces_path = Fixture(c.file);
    EXPECT_EQ(connection::getDhcpOrStatic(c.iface), c.want) << c.file << " " << c.iface;
  }
}

}  // namespace
}  // namespace connection_test
