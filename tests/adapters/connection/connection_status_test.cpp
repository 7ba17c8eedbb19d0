// The pieces of the connection status one by one, on doubles: the route
// program and the name-resolution program are recorded runs, the interface
// list is a FakeInterfaceList; the system list itself is read on "lo" only.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "adapters/connection/connection_status.h"
#include "adapters/connection/execute_command.h"
#include "connection_helpers.h"
#include "languages/language/language.h"
#include "lib_util/hardware/iface_list/fake_interface_list.h"
#include "lib_util/hardware/iface_list/iface_list.h"
#include "lib_util/hardware/net_check/net_check.h"
#include "lib_util/log/capture_sink.h"
#include "lib_util/process/recording_runner.h"

namespace connection_test {
namespace {

using lib_util::log::CaptureSink;
using lib_util::log::Level;
using lib_util::process::RecordingRunner;
using Args = std::vector<std::string>;

TEST(ExecuteCommand, LogsTheProgramAndItsOutputButNeverTheArguments) {
  RecordingRunner runner;
  runner.SetAnswer("systemctl", "unit started\n");
  runner.SetAnswer("/sbin/route", "partial table\n", 1);
  CaptureSink sink;

  auto [out, err] = connection::ExecuteCommand("systemctl", {"start", "secret-unit-arg"});
  EXPECT_EQ(out, "unit started\n");
  EXPECT_FALSE(err);
  auto [out2, err2] = connection::ExecuteCommand("/sbin/route", {});
  EXPECT_EQ(out2, "partial table\n") << "the output comes with the failure";
  ASSERT_TRUE(err2);
  EXPECT_EQ(err2.message(), "/sbin/route: exit status 1");

  EXPECT_EQ(runner.Runs()[0].args, (Args{"start", "secret-unit-arg"}));
  EXPECT_EQ(sink.Messages(Level::Info), (Args{"Exec: systemctl", "Result:unit started\n",
                                              "Exec: /sbin/route", "Result:partial table\n"}));
  EXPECT_FALSE(sink.AnyContains("secret-unit-arg"));
}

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
  runner.SetStartFailure("/sbin/route");
  EXPECT_EQ(connection::defaultInterfaceUsed(), "");
}

TEST(DefaultInterfaceUsed, FollowsTheRouteProgramSetting) {
  SettingsGuard guard;
  lib_util::settings().route_program = "/opt/test/route";
  RecordingRunner runner;
  runner.SetAnswer("/opt/test/route", ReadFixture("route_eth1"));
  EXPECT_EQ(connection::defaultInterfaceUsed(), "eth1");
  EXPECT_TRUE(runner.RunsOf("/sbin/route").empty());
}

TEST(GetCurrentCnxInfos, AddressMaskAndHardwareAddressWithTheirLogLines) {
  iface_list::FakeInterfaceList list;
  list.Add("eth1", kEth1Mac, {{"10.20.0.5", "255.255.0.0"}, {"10.30.0.5", "255.255.255.0"}});
  CaptureSink sink;

  auto [ip, mac, mask, err] = connection::getCurrentCnxInfos("eth1");
  EXPECT_EQ(ip, "10.20.0.5") << "the first address only";
  EXPECT_EQ(mac, "00:1a:2b:3c:4d:5e");
  EXPECT_EQ(mask, "ffff0000");
  EXPECT_FALSE(err);
  EXPECT_EQ(sink.Messages(Level::Info),
            (Args{"Current IP address : 10.20.0.5", "ffff0000", "Hardware name : eth1",
                  "MAC address : 00:1a:2b:3c:4d:5e", "Physical hardware address :00:1a:2b:3c:4d:5e"}));
  EXPECT_TRUE(sink.MessagesUpTo(Level::Warn).empty());
}

TEST(GetCurrentCnxInfos, EdgeCases) {
  struct Case {
    const char* name;
    std::string iface;
    std::string want_ip, want_mac, want_mask;
    bool want_err;
    std::vector<std::string> want_errors;  // error-level lines
  };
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
  for (const Case& c : cases) {
    iface_list::FakeInterfaceList list;
    std::string n = c.name;
    list.Add("eth0", kEth1Mac, {{"192.168.100.1", "255.255.255.0"}});
    list.Add("lo", {0, 0, 0, 0, 0, 0}, {{"127.0.0.1", "255.0.0.0"}});
    if (n == "no hardware address") list.Add("ppp0", {}, {{"100.64.12.7", "255.255.255.255"}});
    if (n == "hardware address of an odd length") list.Add("wlan0", {1, 2, 3}, {});
    if (n == "first address IPv6, an IPv4 one after it") {
      list.Add("wlan0", kWlanMac, {{"fe80::1", "ffff:ffff:ffff:ffff::"}, {"192.168.1.50", "255.255.255.0"}});
    }
    if (n == "IPv4 address held in IPv6 form") {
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
  list.SetListError(lib_util::Error("cannot list network interfaces: test"));
  auto [ip, mac, mask, err] = connection::getCurrentCnxInfos("wlan0");
  EXPECT_EQ(ip, "");
  EXPECT_EQ(mask, "");
  EXPECT_EQ(mac, "b8:27:eb:0a:ff:01");
  EXPECT_FALSE(err);
}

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

TEST(IsHostVisible, ResolvesTheNameThroughTheCommandLayer) {
  struct Case {
    const char* name;
    int status;
    bool start_fails;
    bool want;
  };
  const Case cases[] = {
      {"resolved", 0, false, true},
      {"not resolved", 1, false, false},
      {"program missing", 0, true, false},
  };
  for (const Case& c : cases) {
    RecordingRunner runner;
    if (c.start_fails) runner.SetStartFailure("/usr/bin/nslookup");
    else runner.SetAnswer("/usr/bin/nslookup", "Server: 127.0.0.53\n", c.status);
    EXPECT_EQ(net_check::IsHostVisible("broker.example.test"), c.want) << c.name;
    ASSERT_EQ(runner.Runs().size(), 1u) << c.name;
    EXPECT_EQ(runner.Runs()[0].program, "/usr/bin/nslookup");
    EXPECT_EQ(runner.Runs()[0].args, (Args{"-retry=1", "-timeout=1", "broker.example.test"}));
  }
}

TEST(IsHostVisible, HostForms) {
  // lookup: the one argument the name check passes after the two options, or
  // none when nothing may run. want: the answer when a lookup succeeds.
  struct Case {
    std::string server;
    std::optional<std::string> lookup;
    bool want;
  };
  const std::string longName(254, 'a');
  const Case cases[] = {
      // Names, checked as they are once scheme, user information, path and port are off.
      {"broker.example.test", "broker.example.test", true},
      {"my_host-1", "my_host-1", true},
      {"broker.example.test:1883", "broker.example.test", true},
      {"tcp://broker.example.test:1883", "broker.example.test", true},
      {"mqtt://broker.example.test", "broker.example.test", true},
      {"ssl://broker.example.test:8883", "broker.example.test", true},
      {"mqtts://user:pa55@broker.example.test:8883/box?x=1", "broker.example.test", true},
      {"ws://broker.example.test:80/mqtt", "broker.example.test", true},
      // Address literals: resolved without a lookup (a reverse lookup would fail).
      {"10.20.0.1", std::nullopt, true},
      {"10.20.0.1:1883", std::nullopt, true},
      {"tcp://10.20.0.1:1883", std::nullopt, true},
      {"fd00::1", std::nullopt, true},
      {"::1", std::nullopt, true},
      {"[fd00::1]:8883", std::nullopt, true},
      {"ssl://[2001:db8::20]:8883", std::nullopt, true},
      {"[::ffff:10.0.0.1]", std::nullopt, true},
      // No host name: nothing runs.
      {"", std::nullopt, false},
      {"tcp://", std::nullopt, false},
      {"tcp://:1883", std::nullopt, false},
      {"-debug", std::nullopt, false},
      {"tcp://-debug:1883", std::nullopt, false},
      {"--", std::nullopt, false},
      {"host name", std::nullopt, false},
      {"a;reboot", std::nullopt, false},
      {"$(id)", std::nullopt, false},
      {"host\n-x", std::nullopt, false},
      {"broker.example.test:port", std::nullopt, false},
      {"broker.example.test:", std::nullopt, false},
      {"[broker.example.test]", std::nullopt, false},
      {"[fd00::1", std::nullopt, false},
      {"fd00::1::2", std::nullopt, false},
      {"br\xc3\xb6ker.example", std::nullopt, false},
      {longName, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    RecordingRunner runner;
    runner.SetAnswer("/usr/bin/nslookup", "", 0);
    EXPECT_EQ(net_check::IsHostVisible(c.server), c.want);
    auto runs = runner.Runs();
    if (!c.lookup) {
      EXPECT_TRUE(runs.empty());
      continue;
    }
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].program, "/usr/bin/nslookup");
    EXPECT_EQ(runs[0].args, (Args{"-retry=1", "-timeout=1", *c.lookup}));
  }
}

TEST(IsHostVisible, AnUncheckableTextIsLoggedWithoutItself) {
  RecordingRunner runner;
  CaptureSink sink;
  EXPECT_FALSE(net_check::IsHostVisible("mqtt://user:s3cret@bad host"));
  EXPECT_EQ(sink.Messages(Level::Error),
            (Args{"Server host name is empty or not a host name: nothing checked"}));
  EXPECT_FALSE(sink.AnyContains("s3cret"));
}

TEST(CheckNetwork, FlagAndTranslatedMessage) {
  RecordingRunner runner;
  CaptureSink sink;
  runner.SetAnswer("/usr/bin/nslookup", "", 0);
  EXPECT_EQ(connection::checkNetwork("10.20.0.5", "broker.example.test"), std::make_pair(true, std::string()));
  EXPECT_TRUE(sink.Has(Level::Info, "Vexmora Server is alive OK"));

  runner.SetAnswer("/usr/bin/nslookup", "", 1);
  EXPECT_EQ(connection::checkNetwork("10.20.0.5", "broker.example.test"),
            std::make_pair(false, std::string("Vexmora Server NOT found, please check")));
  languages::language::localizer.Set("fr_FR");
  auto [ok, message] = connection::checkNetwork("", "broker.example.test");
  languages::language::localizer.Set("en_GB");
  EXPECT_FALSE(ok);
  EXPECT_EQ(message, "Serveur Vexmora~~NON trouve,~~verifiez svp");
  EXPECT_EQ(sink.Count(Level::Info, "Vexmora Server is alive OK"), 1);
}

TEST(GetDhcpOrStatic, StanzaByPositionFromTheFileOfTheSetting) {
  SettingsGuard guard;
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
    lib_util::settings().interfaces_path = Fixture(c.file);
    EXPECT_EQ(connection::getDhcpOrStatic(c.iface), c.want) << c.file << " " << c.iface;
  }
}

TEST(SystemInterfaceList, ReadsTheLoopbackInterface) {
  auto list = iface_list::SystemList();
  auto [addrs, err] = list->Addrs("lo");
  ASSERT_FALSE(err) << err.message();
  ASSERT_FALSE(addrs.empty());
  EXPECT_EQ(addrs[0], (iface_list::IPNet{{127, 0, 0, 1}, {255, 0, 0, 0}})) << "IPv4 first";

  auto [lo, lo_err] = list->InterfaceByName("lo");
  ASSERT_FALSE(lo_err) << lo_err.message();
  EXPECT_EQ(lo.Name, "lo");
  EXPECT_GT(lo.Index, 0);
  for (std::uint8_t b : lo.HardwareAddr) EXPECT_EQ(b, 0) << "loopback has no real hardware address";

  auto [none, none_err] = list->InterfaceByName("ctl-none0");
  ASSERT_TRUE(none_err);
  EXPECT_EQ(none_err.message(), "no such network interface: ctl-none0");
  auto [none_addrs, none_addrs_err] = list->Addrs("ctl-none0");
  EXPECT_TRUE(none_addrs.empty());
  EXPECT_FALSE(none_addrs_err);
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
}  // namespace connection_test
