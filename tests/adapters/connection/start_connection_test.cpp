// StartConnection on the real store (a database of the test's own), with the
// route and name-resolution programs recorded and answered from fixtures, the
// interface list a double, the interfaces file a fixture and the modem a
// double: no test reaches the network or a name server.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adapters/connection/access_mode.h"
#include "adapters/connection/connection_status.h"
#include "adapters/connection/four_g_connection_state.h"
#include "adapters/data_save/mongo/requests.h"
#include "connection_helpers.h"
#include "entities/controller.h"
#include "languages/language/language.h"
#include "lib_util/hardware/iface_list/fake_interface_list.h"
#include "lib_util/hardware/interface_4g/scripted_link.h"
#include "lib_util/log/capture_sink.h"
#include "lib_util/process/recording_runner.h"
#include "lib_util/time/clock.h"
#include "support/error_matchers.h"
#include "support/store_fixture.h"
#include "uses_cases/interfaces/fake_modem.h"

using test_support::IsOk;

namespace connection_test {
namespace {

using entities::ControllerConfig;
using interface_4g::FakeModem;
using lib_util::log::CaptureSink;
using lib_util::log::Level;
using lib_util::process::RecordingRunner;
using Args = std::vector<std::string>;

// Distinct values that cannot turn up in a log line by chance; the last test searches the lines
// for three of them.
constexpr const char* kWifiKey = "wifi-key-5521";
constexpr const char* kAccessModeKey = "ap-key-7730";
constexpr const char* kFixturePsk = "psk-fixture-9021";  // in interfaces_box
constexpr const char* kNslookup = "/usr/bin/nslookup";
constexpr const char* kRoute = "/sbin/route";

// A full record whose connection fields hold outdated values such as "old-mac" and "stale". They
// differ from what the doubles answer, so a field that was refreshed can be told from one left
// alone.
ControllerConfig MakeController() {
  ControllerConfig c;
  c.Device.Name = "box";
  c.Device.Type = "controller";
  c.Device.Id = "ctl-1";
  c.Device.IpAddress = "1.1.1.1";
  c.Device.MacAddress = "old-mac";
  c.CustomerName = "Dairy north";
  // The tests expect English messages with this record while the localizer is set to en_GB: the
  // text stored follows the localizer, not this field.
  c.Language = "fr_FR";
  c.TimeZone = "Europe/Paris";
  c.InstallationDate = lib_util::Instant::FromUnixMillis(1709287200123);
  c.ConnectionType = "wifi";
  c.Dhcp = "stale";
  c.Mask = "255.0.0.0";
  c.Gateway = "10.20.0.1";
  c.MqttHost = "broker.example.test";
  c.MqttPrefix = "box/";
  c.WifiSsid = "BoxNet";
  c.WifiKey = kWifiKey;
  // Stored as connected, so a check that ends as not connected has to write the change to pass.
  c.ConnectionStatus = true;
  c.ConnectionMessage = "old message";
  c.IMSI = "old-imsi";
  c.CCID = "old-ccid";
  c.Level = 7;
  c.AccessModeKey = kAccessModeKey;
  c.AllowedPhoneNumbers = {"+33600000001"};
  return c;
}

class StartConnectionTest : public test_support::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    lib_util::settings().interfaces_path = Fixture("interfaces_box");
    // Empty, so that the host looked up is the record's MqttHost. A test of the setting fills it
    // in itself.
    lib_util::settings().server_address = "";
    // The four interfaces have different addresses, so the address stored tells which one was
    // picked. ppp0 has no hardware address, as a point-to-point link has none to give.
    list.Add("eth0", {0x02, 0, 0, 0, 0, 0x01}, {{"192.168.100.1", "255.255.255.0"}});
    list.Add("eth1", kEth1Mac, {{"10.20.0.5", "255.255.0.0"}});
    list.Add("wlan0", kWlanMac, {{"192.168.1.50", "255.255.255.0"}});
    list.Add("ppp0", {}, {{"100.64.12.7", "255.255.255.255"}});
  }

  // Stores `c` and answers it as the store reads it back.
  ControllerConfig Seed(const ControllerConfig& c) {
    EXPECT_THAT(ctx->SaveController(c), IsOk());
    return Stored();
  }
  ControllerConfig Stored() {
    auto [c, err] = ctx->GetController();
    EXPECT_THAT(err, IsOk());
    return c;
  }
  void Route(const std::string& fixture) { runner.SetAnswer(kRoute, ReadFixture(fixture)); }
  // The output is the same both ways and the exit status alone differs, so the outcome has to come
  // from the status.
  void Resolves(bool yes) { runner.SetAnswer(kNslookup, "Name: broker\n", yes ? 0 : 1); }

  // Members are built before SetUp and destroyed after TearDown, so the guard is in place before
  // SetUp changes the settings.
  test_support::ScopedSettings settings_guard;
  RecordingRunner runner;
  iface_list::FakeInterfaceList list;
};

// Each case seeds a record, lets `want` edit a copy of it, runs one check and compares the whole
// stored record. A field that `want` does not mention must therefore come back exactly as it was
// seeded.
TEST_F(StartConnectionTest, RefreshesTheConnectionFieldsAndKeepsTheRest) {
  struct Case {
    const char* name;
    const char* route;
    bool resolves;
    std::string stored_type;
    bool modem;
    std::function<void(ControllerConfig&)> want;  // applied to the stored record
    // Times the modem is asked for its signal. The double is built even when it is not passed, so
    // 0 can be checked in those cases too.
    int signal_calls;
  };
  // clang-format off
  const Case cases[] = {
      {"Wi-Fi, server found, fourth stanza dhcp", "route_wlan0", true, "ethernet", false,
       [](ControllerConfig& c) {
         c.Device.IpAddress = "192.168.1.50";
         c.Device.MacAddress = "b8:27:eb:0a:ff:01";
         c.Mask = "255.255.255.0";
         c.ConnectionStatus = true;
         c.ConnectionMessage = "Connected";
         c.ConnectionType = "wifi";
         // wlan0 takes its word from the fourth stanza of interfaces_box, which is dhcp.
         c.Dhcp = "on";
       }, 0},
      {"Ethernet /16, third stanza static, a modem present", "route_eth1", true, "wifi", true,
       [](ControllerConfig& c) {
         c.Device.IpAddress = "10.20.0.5";
         c.Device.MacAddress = "00:1a:2b:3c:4d:5e";
         // Stored in dotted form, unlike the hex digits ffff0000 that getCurrentCnxInfos answers
         // for the same interface.
         c.Mask = "255.255.0.0";
         c.ConnectionStatus = true;
         c.ConnectionMessage = "Connected";
         c.ConnectionType = "ethernet";
         // The third stanza is static, hence "off". The modem passed in is not asked, since the
         // connection is not of type 4g.
         c.Dhcp = "off";
       }, 0},
      {"4G with a modem", "route_ppp0", true, "ethernet", true,
       [](ControllerConfig& c) {
         c.Device.IpAddress = "100.64.12.7";
         // The old hardware address is cleared, not kept: ppp0 has none, and "old-mac" would
         // belong to another link.
         c.Device.MacAddress = "";
         c.Mask = "255.255.255.255";
         c.ConnectionStatus = true;
         c.ConnectionMessage = "Connected";
         c.ConnectionType = "4g";
         // No stanza belongs to ppp0, so "stale" is replaced by an empty text.
         c.Dhcp = "";
         c.IMSI = "208150000000042";
         c.CCID = "8933150000000000042";
         c.Level = 52;
       }, 1},
      {"4G without a modem: signal fields untouched", "route_ppp0", true, "ethernet", false,
       [](ControllerConfig& c) {
         c.Device.IpAddress = "100.64.12.7";
         c.Device.MacAddress = "";
         c.Mask = "255.255.255.255";
         c.ConnectionStatus = true;
         c.ConnectionMessage = "Connected";
         c.ConnectionType = "4g";
         // IMSI, CCID and Level are left out on purpose: with no modem to ask, "old-imsi",
         // "old-ccid" and 7 stay in the record.
         c.Dhcp = "";
       }, 0},
      {"server not found on Ethernet: type kept, the rest refreshed", "route_eth1", false, "wifi",
       true,
       [](ControllerConfig& c) {
         c.Device.IpAddress = "10.20.0.5";
         c.Device.MacAddress = "00:1a:2b:3c:4d:5e";
         c.Mask = "255.255.0.0";
         // The type is not edited here, so the stored "wifi" stays although the route goes through
         // eth1: a new type is written when the server was found.
         c.ConnectionStatus = false;
         c.ConnectionMessage = "Not connected";
         c.Dhcp = "off";
       }, 0},
      {"server not found, stored type 4g: the modem is still asked", "route_ppp0", false, "4g",
       true,
       [](ControllerConfig& c) {
         c.Device.IpAddress = "100.64.12.7";
         c.Device.MacAddress = "";
         c.Mask = "255.255.255.255";
         c.ConnectionStatus = false;
         c.ConnectionMessage = "Not connected";
         c.Dhcp = "";
         // The failed lookup leaves the type at the stored 4g, and that type is what gets the
         // modem asked. Its values are stored although the status is not connected.
         c.IMSI = "208150000000042";
         c.CCID = "8933150000000000042";
         c.Level = 52;
       }, 1},
      {"two default routes: the first one's interface", "route_two_defaults", true, "ethernet",
       false,
       [](ControllerConfig& c) {
         c.Device.IpAddress = "192.168.1.50";
         c.Device.MacAddress = "b8:27:eb:0a:ff:01";
         c.Mask = "255.255.255.0";
         c.ConnectionStatus = true;
         c.ConnectionMessage = "Connected";
         c.ConnectionType = "wifi";
         c.Dhcp = "on";
       }, 0},
      {"default route on another interface", "route_eth0", true, "wifi", false,
       [](ControllerConfig& c) {
         // eth0 has an address in the list, but it is not an uplink, so nothing is taken from it.
         // An interface other than eth1 and wlan0 counts as 4g once the server is found.
         c.Device.IpAddress = "";
         c.Device.MacAddress = "";
         c.Mask = "";
         c.ConnectionStatus = true;
         c.ConnectionMessage = "Connected";
         c.ConnectionType = "4g";
         c.Dhcp = "";
       }, 0},
      {"no default route: not connected, nothing else measured", "route_no_default", true, "wifi",
       true,
       [](ControllerConfig& c) {
         // Just the two status fields change. The addresses, the type and Dhcp keep their old
         // values, as no interface was there to measure.
         c.ConnectionStatus = false;
         c.ConnectionMessage = "Not connected";
       }, 0},
  };
  // clang-format on
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    // Starts each case from an empty database, which makes the count of one controller below
    // meaningful.
    raw.DropDatabase(db);
    runner.Clear();
    Route(tc.route);
    Resolves(tc.resolves);
    ControllerConfig seed = MakeController();
    seed.ConnectionType = tc.stored_type;
    // Taken from the store and not from `seed`, so that a difference made by storing alone does
    // not fail the comparison.
    ControllerConfig want = Seed(seed);
    tc.want(want);
    auto modem = std::make_shared<FakeModem>(
        interface_4g::Interface4GStatus("208150000000042", 52, true, "8933150000000000042", "Net"));
    CaptureSink sink;

    connection::StartConnection(*ctx, tc.modem ? interface_4g::ModemHandle(modem) : nullptr);

    EXPECT_EQ(Stored(), want);
    // The check has to update the record in place; a second one inserted beside it would show
    // here.
    EXPECT_EQ(raw.Count(db, "controller"), 1);
    EXPECT_EQ(modem->SignalInfoCalls(), tc.signal_calls);
    auto runs = runner.Runs();
    ASSERT_GE(runs.size(), 1u);
    EXPECT_EQ(runs[0].program, kRoute);
    if (std::string(tc.route) == "route_no_default") {
      // The lookup would have succeeded in this case, so its absence shows that the check stopped
      // at the missing route.
      EXPECT_EQ(runs.size(), 1u) << "no default route: nothing more is run";
    } else {
      ASSERT_EQ(runs.size(), 2u);
      EXPECT_EQ(runs[1].program, kNslookup);
      // One retry and a timeout of one second keep a lookup against a dead name server short. The
      // host comes last, after the options.
      EXPECT_EQ(runs[1].args, (Args{"-retry=1", "-timeout=1", "broker.example.test"}));
    }
  }
}

// Nothing carries traffic out of the box, or the routing table cannot be
// read: a record that an earlier check stored as connected must not stay so.
// The addresses, the type, Dhcp and the 4G fields, which nothing measured,
// stay as stored; the reason is logged, and nothing but the route program runs.
TEST_F(StartConnectionTest, NoDefaultRouteStoresNotConnectedWithTheReason) {
  struct Case {
    const char* name;
    std::function<void()> route;
    // Warn when the table was read but holds no usable default line, Error when the program itself
    // failed. The short line has four columns, fewer than the eight needed, so it counts as no
    // default route.
    Level level;
    std::string logged;
  };
  // clang-format off
  const Case cases[] = {
      {"no default line", [&] { Route("route_no_default"); }, Level::Warn,
       "Connection status: not connected, no default route"},
      {"a default line of too few columns",
       [&] { runner.SetAnswer(kRoute, "Kernel IP routing table\ndefault 10.20.0.1 UG eth1\n"); },
       Level::Warn, "Connection status: not connected, no default route"},
      {"route program fails", [&] { runner.SetAnswer(kRoute, ReadFixture("route_eth1"), 3); },
       Level::Error,
       "Connection status: not connected, the routing table cannot be read: "
       "/sbin/route: exit status 3"},
      {"route program missing", [&] { runner.SetStartFailure(kRoute); }, Level::Error,
       "Connection status: not connected, the routing table cannot be read: "
       "/sbin/route: cannot start: No such file or directory"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    runner.Clear();
    c.route();
    // The lookup would succeed, so "Not connected" can only come from the missing route.
    Resolves(true);
    ControllerConfig seed = MakeController();  // connected, as an earlier check stored it
    // With type 4g and a modem at hand, a check that went on would ask the modem; the count of 0
    // below rules that out.
    seed.ConnectionType = "4g";
    ControllerConfig want = Seed(seed);
    want.ConnectionStatus = false;
    want.ConnectionMessage = "Not connected";
    auto modem = std::make_shared<FakeModem>(
        interface_4g::Interface4GStatus("208150000000042", 52, true, "8933150000000000042", "Net"));
    CaptureSink sink;

    connection::StartConnection(*ctx, modem);

    EXPECT_EQ(Stored(), want);
    EXPECT_TRUE(sink.Has(c.level, c.logged));
    EXPECT_EQ(runner.Runs().size(), 1u) << "only the route program";
    EXPECT_EQ(modem->SignalInfoCalls(), 0);
    EXPECT_EQ(list.Calls(), 0);
  }
  // In the record's language, as every check stores it.
  Route("route_no_default");
  // Seeded again as connected with "old message", so the French text found afterwards was written
  // by this last check.
  Seed(MakeController());
  languages::language::localizer.Set("fr_FR");
  connection::StartConnection(*ctx, nullptr);
  languages::language::localizer.Set("en_GB");
  EXPECT_EQ(Stored().ConnectionMessage, "Pas connecte");
}

// A modem whose answer carries an error keeps its values from before (here
// a strong, connected reading): none of them may be stored.
TEST_F(StartConnectionTest, AModemThatDidNotAnswerStoresNotConnectedAndNoStaleValue) {
  Route("route_ppp0");
  Resolves(true);
  // The reading from before differs from what the scripted link answers, so a stale value can be
  // recognised: level 80 here, 61 from the link.
  const interface_4g::Interface4GStatus before(
      "208019999999999", 80, true, "8933999999999999999", "Old");
  struct Case {
    std::string name;
    interface_4g::ModemHandle modem;
    std::string reason;  // empty: the modem answered
  };
  std::vector<Case> cases;
  // One case for each query of a signal reading. A failure at a later query must also discard what
  // the earlier ones brought, so the position of the failure makes no difference.
  for (const std::string& query : interface_4g::ScriptedLink::SignalQueries()) {
    // Here the real status class works on a scripted link, each case with its own copy of the old
    // reading; further down a FakeModem covers an answer that arrives with its error already set.
    auto status = std::make_shared<interface_4g::Interface4GStatus>(before);
    auto link = std::make_shared<interface_4g::ScriptedLink>();
    link->fail = query;
    status->Mod = link;
    cases.push_back({"link fails on " + query, status, "AT timeout on " + query});
  }
  interface_4g::Interface4GStatus failed = before;
  failed.Err = lib_util::Error("modem busy");
  cases.push_back({"modem double with Err", std::make_shared<FakeModem>(failed), "modem busy"});
  // The counterpart: the same old reading on a link that answers, to show that fresh values do get
  // through.
  auto answering = std::make_shared<interface_4g::Interface4GStatus>(before);
  answering->Mod = std::make_shared<interface_4g::ScriptedLink>();
  cases.push_back({"link answers", answering, ""});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Seed(MakeController());
    CaptureSink sink;
    connection::StartConnection(*ctx, c.modem);
    ControllerConfig got = Stored();
    // The type is 4g in each case, as the lookup succeeds. It is the silent modem, not the server,
    // that makes the status not connected.
    EXPECT_EQ(got.ConnectionType, "4g");
    if (c.reason.empty()) {
      EXPECT_TRUE(got.ConnectionStatus);
      EXPECT_EQ(got.ConnectionMessage, "Connected");
      EXPECT_EQ(got.IMSI, "208150000000042");
      EXPECT_EQ(got.CCID, "8933150000000000042");
      EXPECT_EQ(got.Level, 61);
      EXPECT_FALSE(sink.AnyContains("did not answer"));
      continue;
    }
    EXPECT_FALSE(got.ConnectionStatus);
    EXPECT_EQ(got.ConnectionMessage, "Not connected");
    // Emptied, so neither the modem's old reading nor the "old-imsi" seeded in the record is left.
    // The same goes for CCID and Level.
    EXPECT_EQ(got.IMSI, "");
    EXPECT_EQ(got.CCID, "");
    EXPECT_EQ(got.Level, 0);
    EXPECT_TRUE(
        sink.Has(Level::Error, "Connection status: the 4G modem did not answer: " + c.reason));
  }
}

TEST_F(StartConnectionTest, PppLinkLogsTheMissingHardwareAddress) {
  Route("route_ppp0");
  Resolves(true);
  Seed(MakeController());
  CaptureSink sink;
  connection::StartConnection(*ctx, nullptr);
  // The one error line of a check over ppp0. The gap after "address" is where the empty hardware
  // address would stand.
  EXPECT_EQ(sink.Messages(Level::Error),
            Args{"No able to parse MAC address : address : invalid MAC address"});
  EXPECT_TRUE(sink.Has(Level::Info, "Physical hardware address :"));
}

TEST_F(StartConnectionTest, TypeNoneRunsNothing) {
  ControllerConfig seed = MakeController();
  seed.ConnectionType = "none";
  ControllerConfig want = Seed(seed);
  want.ConnectionStatus = false;
  want.ConnectionMessage = "Not connected";
  // With type none the addresses are overwritten with zeros, the hardware address included,
  // whereas a missing default route leaves them as stored. Dhcp and the 4G fields stay.
  want.Device.IpAddress = "0.0.0.0";
  want.Device.MacAddress = "0.0.0.0";
  want.Mask = "0.0.0.0";
  auto modem = std::make_shared<FakeModem>();

  languages::language::localizer.Set("fr_FR");
  connection::StartConnection(*ctx, modem);
  languages::language::localizer.Set("en_GB");

  want.ConnectionMessage = "Pas connecte";
  EXPECT_EQ(Stored(), want);
  EXPECT_TRUE(runner.Runs().empty());
  EXPECT_EQ(list.Calls(), 0);
  // Calls takes in more than the signal query: the modem must not have been used in any way.
  EXPECT_TRUE(modem->Calls().empty());
}

TEST_F(StartConnectionTest, UnreadableControllerRunsNothingAndSavesNothing) {
  // None stored.
  {
    CaptureSink sink;
    connection::StartConnection(*ctx, std::make_shared<FakeModem>());
    EXPECT_TRUE(runner.Runs().empty());
    // A save after the failed read would have created a record holding little more than connection
    // fields.
    EXPECT_EQ(raw.Count(db, "controller"), 0) << "no controller made of connection fields";
    auto errors = sink.Messages(Level::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              "Connection status not refreshed, the controller record cannot be read: "
              "no controller found");
  }
  // A stored key of the wrong type: the record would come back half read.
  {
    Route("route_eth1");
    Resolves(true);
    ControllerConfig c = MakeController();
    c.Device.Type = "controller";
    auto [doc, encode_err] = data_save::mongo::ToDoc(c);
    ASSERT_THAT(encode_err, IsOk());
    test_support::BsonDoc stored;
    // Copies a valid record without one key, which is then added with another type, so that key is
    // the sole cause of the failed read. The function appends to a document that is already
    // initialised, and the list of keys must end with nullptr.
    bson_copy_to_excluding_noinit(doc.view(), stored.get(), "mqtt_host", nullptr);
    stored.Int32("mqtt_host", 1883);
    raw.Insert(db, "controller", stored);
    auto seeded = raw.Find(db, "controller");
    ASSERT_EQ(seeded.size(), 1u) << "the seeded record was not stored";
    // The record as text, compared after the check: writing back a half-read record would change
    // it.
    const std::string before = seeded[0].Json();
    CaptureSink sink;

    connection::StartConnection(*ctx, std::make_shared<FakeModem>());

    EXPECT_TRUE(runner.Runs().empty());
    auto after = raw.Find(db, "controller");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].Json(), before);
    int mine = 0;
    for (const auto& m : sink.Messages(Level::Error)) {
      // rfind with position 0 tests whether the message starts with the text; the comparison adds
      // 1 when it does. The cause after the colon is left open, and other error lines are allowed.
      mine += m.rfind("Connection status not refreshed, the controller record cannot be read: ",
                      0) == 0;
    }
    EXPECT_EQ(mine, 1);
  }
}

TEST_F(StartConnectionTest, UnreadableTimeZoneIsNoErrorAndTheRefreshGoesOn) {
  Route("route_eth1");
  Resolves(true);
  ControllerConfig c = MakeController();
  auto [doc, encode_err] = data_save::mongo::ToDoc(c);
  ASSERT_THAT(encode_err, IsOk());
  test_support::BsonDoc stored;
  bson_copy_to_excluding_noinit(doc.view(), stored.get(), "time_zone", nullptr);
  // A number where a text belongs, as with mqtt_host above, but this key does not stop the record
  // from being read, so the check goes on and saves.
  stored.Int32("time_zone", 2);
  raw.Insert(db, "controller", stored);

  connection::StartConnection(*ctx, nullptr);

  ControllerConfig got = Stored();
  EXPECT_EQ(got.ConnectionType, "ethernet");
  EXPECT_EQ(got.Device.IpAddress, "10.20.0.5");
  EXPECT_EQ(got.CustomerName, c.CustomerName);
  EXPECT_EQ(got.WifiKey, kWifiKey) << "the rest written back as read";
}

TEST_F(StartConnectionTest, ServerHostFromTheSettingElseFromTheRecord) {
  Route("route_eth1");
  Resolves(true);

  // Differs from the record's broker.example.test, so the name in the lookup shows which of the
  // two was used.
  lib_util::settings().server_address = "mqtt.deploy.test";
  Seed(MakeController());
  connection::StartConnection(*ctx, nullptr);
  // at(0) throws if no lookup was run, which fails the test instead of reading past the end.
  EXPECT_EQ(runner.RunsOf(kNslookup).at(0).args,
            (Args{"-retry=1", "-timeout=1", "mqtt.deploy.test"}));
  EXPECT_TRUE(Stored().ConnectionStatus);

  // Neither set: not connected, the lookup not run, the addresses refreshed.
  runner.Clear();
  lib_util::settings().server_address = "";
  ControllerConfig seed = MakeController();
  seed.MqttHost = "";
  Seed(seed);
  connection::StartConnection(*ctx, nullptr);
  EXPECT_TRUE(runner.RunsOf(kNslookup).empty());
  EXPECT_EQ(runner.RunsOf(kRoute).size(), 1u);
  ControllerConfig got = Stored();
  EXPECT_FALSE(got.ConnectionStatus);
  EXPECT_EQ(got.ConnectionMessage, "Not connected");
  // As after a failed lookup, the stored type stays although the route goes through eth1.
  EXPECT_EQ(got.ConnectionType, "wifi");
  // Clear drops the recorded runs but keeps the answers: the route set at the top of the test
  // still serves here, which is why the address is found.
  EXPECT_EQ(got.Device.IpAddress, "10.20.0.5");

  // A stored host that would read as an option is never passed on.
  runner.Clear();
  seed.MqttHost = "-debug";
  Seed(seed);
  connection::StartConnection(*ctx, nullptr);
  EXPECT_TRUE(runner.RunsOf(kNslookup).empty());
  EXPECT_FALSE(Stored().ConnectionStatus);
}

TEST_F(StartConnectionTest, RecordHostAsAUriOrAnAddressCanConnect) {
  Route("route_eth1");
  struct Case {
    std::string mqttHost;
    bool resolves;
    std::optional<std::string> lookup;  // the name passed to the lookup, if one runs
  };
  for (const Case& c : {Case{"tcp://broker.example.test:1883", true, "broker.example.test"},
                        Case{"10.20.0.1", false, std::nullopt},
                        Case{"ssl://[fd00::20]:8883", false, std::nullopt}}) {
    SCOPED_TRACE(c.mqttHost);
    runner.Clear();
    // False for the two address cases, so a lookup run by mistake would end as not connected.
    Resolves(c.resolves);
    ControllerConfig seed = MakeController();
    seed.MqttHost = c.mqttHost;
    Seed(seed);
    connection::StartConnection(*ctx, nullptr);
    auto lookups = runner.RunsOf(kNslookup);
    if (c.lookup) {
      ASSERT_EQ(lookups.size(), 1u);
      EXPECT_EQ(lookups[0].args, (Args{"-retry=1", "-timeout=1", *c.lookup}));
    } else {
      EXPECT_TRUE(lookups.empty());
    }
    ControllerConfig got = Stored();
    EXPECT_TRUE(got.ConnectionStatus);
    EXPECT_EQ(got.ConnectionMessage, "Connected");
    EXPECT_EQ(got.ConnectionType, "ethernet");
  }
}

TEST_F(StartConnectionTest, ShortInterfacesFileGivesNoDhcpWord) {
  lib_util::settings().interfaces_path = Fixture("interfaces_short");
  for (const char* route : {"route_eth1", "route_wlan0"}) {
    Route(route);
    Resolves(true);
    Seed(MakeController());
    connection::StartConnection(*ctx, nullptr);
    ControllerConfig got = Stored();
    // The "stale" of the seeded record is replaced by an empty text. A file with too few stanzas
    // costs this word and nothing else: the status is still connected.
    EXPECT_EQ(got.Dhcp, "") << route;
    EXPECT_TRUE(got.ConnectionStatus) << route;
  }
}

TEST_F(StartConnectionTest, NoSecretInAnyLogLine) {
  // The route over Wi-Fi makes the check read interfaces_box, the file that holds the third value
  // searched for.
  Route("route_wlan0");
  Resolves(true);
  Seed(MakeController());
  CaptureSink sink;
  auto modem = std::make_shared<FakeModem>(
      interface_4g::Interface4GStatus("208150000000042", 52, true, "8933150000000000042", "Net"));

  // FourGConnectionState waits 3 seconds after its restart; an empty function takes that wait away
  // and nullptr puts the real sleep back.
  lib_util::clock::SetSleepForTest([](std::chrono::microseconds) {});
  connection::StartConnection(*ctx, modem);
  lib_util::IgnoreError(connection::ActivateAcessMode(), "only the log lines matter here");
  connection::FourGConnectionState(Stored(), modem);
  lib_util::clock::SetSleepForTest(nullptr);

  // Without any log line the loop below would pass without having checked anything.
  ASSERT_FALSE(sink.Records().empty());
  for (const auto& r : sink.Records()) {
    for (const char* secret : {kWifiKey, kAccessModeKey, kFixturePsk}) {
      EXPECT_EQ(r.message.find(secret), std::string::npos) << r.message;
    }
  }
  // The keys were in the record during the calls and are kept by the save, so the search above had
  // something to find.
  EXPECT_EQ(Stored().WifiKey, kWifiKey);
  EXPECT_EQ(Stored().AccessModeKey, kAccessModeKey);
}

}  // namespace
}  // namespace connection_test
