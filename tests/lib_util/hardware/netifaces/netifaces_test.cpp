// The interfaces file parsed over small fixture files, the validators against
// the reader, and the absence of any Wi-Fi key from the logs.
#include "lib_util/hardware/netifaces/netifaces.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "adapter_text.h"
#include "lib_util/log/capture_sink.h"
#include "lib_util/log/logger.h"

namespace lib_util_test {
namespace {

namespace fs = std::filesystem;
using netifaces::NetworkAdapter;

// A file of the given content in a fresh temporary directory.
class TempFile {
 public:
  explicit TempFile(const std::string& content) {
    dir_ = fs::temp_directory_path() /
           ("netifaces_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
    fs::create_directories(dir_);
    path_ = (dir_ / "interfaces").string();
    std::ofstream(path_, std::ios::binary) << content;
  }
  ~TempFile() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  static inline int counter_ = 0;
  fs::path dir_;
  std::string path_;
};

std::string Line(char fill, std::size_t length) { return std::string(length, fill) + "\n"; }

struct ReaderCase {
  std::string name;
  std::string fixture;  // a file under fixtures/, or...
  std::string content;  // ...this content in a temporary file (when fixture is empty)
  std::vector<std::string> want;
};

std::vector<ReaderCase> ReaderCases() {
  const std::size_t max = netifaces::InterfacesReader::kMaxLineBytes;
  return {
      {"four adapters",
       "four_adapters",
       "",
       {"lo inet loopback auto",
        "eth0 inet static address=192.168.100.1 netmask=255.255.255.0",
        "eth1 inet dhcp hotplug",
        "wlan0 inet dhcp wpa-ssid=BoxNet wpa-psk=s3cr3t-psk-value"}},
      {"unindented address is no option",
       "unindented_address",
       "",
       {"eth0 inet static netmask=255.0.0.0"}},
      {"prefix length and two spaces leave the address empty",
       "prefix_and_two_spaces",
       "",
       {"eth0 inet static", "eth1 inet static gateway=192.168.1.1"}},
      {"indented comments change nothing",
       "indented_comment",
       "",
       {"eth0 inet static address=10.0.0.5"}},
      {"inet6 and an unknown family",
       "families",
       "",
       {"eth0 inet6 static address=fe80::1", "eth1 fam?0 dhcp", "eth2 inet manual"}},
      {"repeated option keeps the last valid value, options go to the latest stanza",
       "repeated_option",
       "",
       {"eth0 inet static address=10.0.0.2 netmask=255.255.0.0 wpa-ssid=second",
        "eth1 inet static gateway=10.0.0.254"}},
      {"auto and allow-hotplug lines",
       "auto_lines",
       "",
       {"lo inet loopback auto",
        "eth0 inet dhcp",
        "autostart inet manual auto",
        "wlan0 inet dhcp",
        "eth1 inet dhcp hotplug",
        "eth1 inet6 dhcp hotplug"}},
      {"short and unknown-method stanzas still give one adapter each",
       "short_stanzas",
       "",
       {"\"\" fam?0 src?0",
        "eth0 fam?0 src?0 address=10.0.0.10",
        "eth1 inet src?0",
        "eth2 fam?0 dhcp",
        "eth3 inet src?0",
        "eth4 inet src?0",
        "inet fam?0 dhcp",
        "eth6 inet static",
        "eth8 inet static address=10.0.0.8"}},
      {"options before any stanza are ignored",
       "option_before_stanza",
       "",
       {"eth0 inet static auto netmask=255.255.255.0"}},
      {"CRLF lines", "crlf", "", {"eth0 inet static auto address=10.0.0.5 wpa-ssid=Net"}},
      {"last line without newline",
       "",
       "iface eth0 inet static\n    address 10.0.0.5",
       {"eth0 inet static address=10.0.0.5"}},
      {"longest line allowed",
       "",
       "iface eth0 inet dhcp\n" + Line('#', max - 1) + "auto eth0\niface eth1 inet dhcp\n",
       {"eth0 inet dhcp auto", "eth1 inet dhcp"}},
      {"longest line allowed as the last line",
       "",
       "iface eth0 inet dhcp\n#" + std::string(max - 2, 'x'),
       {"eth0 inet dhcp"}},
      {"over-long line ends the reading",
       "",
       "iface eth0 inet dhcp\n" + Line('#', max) + "auto eth0\niface eth1 inet dhcp\n",
       {"eth0 inet dhcp"}},
      {"over-long CRLF line ends the reading",
       "",
       "iface eth0 inet dhcp\r\n" + std::string(max - 1, '#') + "\r\niface eth1 inet dhcp\r\n",
       {"eth0 inet dhcp"}},
      {"over-long stanza line ends the reading before it",
       "",
       "iface eth0 inet dhcp\niface eth1 inet dhcp" + std::string(max, ' ') + "\n",
       {"eth0 inet dhcp"}},
      {"empty file", "", "", {}},
      {"missing file", "does_not_exist", "", {}},
      {"a directory", ".", "", {}},
  };
}

TEST(NetifacesParse, ReadsTheInterfacesFile) {
  for (const ReaderCase& c : ReaderCases()) {
    SCOPED_TRACE(c.name);
    std::optional<TempFile> temp;
    std::string path;
    if (c.fixture.empty()) {
      temp.emplace(c.content);
      path = temp->path();
    } else {
      path = kFixtures + c.fixture;
    }
    netifaces::InterfaceSet set = netifaces::Parse({{"path", path}});
    EXPECT_EQ(set.InterfacesPath, path);
    std::vector<std::string> got;
    for (const NetworkAdapter& a : set.Adapters) got.push_back(Describe(a));
    EXPECT_EQ(got, c.want);
    EXPECT_TRUE(set.adapters.empty() && set.autoList.empty() && set.hotplugList.empty());
  }
}

TEST(NetifacesParse, DefaultPathAndUnknownSettings) {
  EXPECT_EQ(netifaces::Parse().InterfacesPath, "/etc/network/interfaces");
  EXPECT_EQ(netifaces::Parse({{"other", "x"}}).InterfacesPath, "/etc/network/interfaces");
}

TEST(NetifacesParse, ReadsTheFileAfreshOnEachCall) {
  TempFile f("iface eth0 inet dhcp\n");
  ASSERT_EQ(netifaces::Parse({{"path", f.path()}}).Adapters.size(), 1u);
  std::ofstream(f.path(), std::ios::app) << "iface eth1 inet static\n";
  ASSERT_EQ(netifaces::Parse({{"path", f.path()}}).Adapters.size(), 2u);
}

// Every word the rules table allows is one the reader takes, and no other.
TEST(NetifacesValidators, AgreeWithTheReader) {
  auto stanza = [](const std::string& line) {
    netifaces::InterfacesReader r;
    r.parseIface(line);
    return r.adapters.at(0);
  };
  for (const std::string& w : netifaces::valueValidators.at("source").In) {
    EXPECT_NE(stanza("iface x inet " + w).AddrSource, 0) << w;
  }
  for (const std::string& w : netifaces::valueValidators.at("addrFam").In) {
    EXPECT_NE(stanza("iface x " + w + " dhcp").AddrFamily, 0) << w;
  }
  EXPECT_EQ(stanza("iface x inet bootp").AddrSource, 0);
  EXPECT_EQ(stanza("iface x ipx dhcp").AddrFamily, 0);
  for (const char* key : {"address", "netmask", "network", "broadcast", "gateway"}) {
    EXPECT_EQ(netifaces::valueValidators.at(key).Type, "IP") << key;
  }
}

// The reader logs nothing, and an adapter logged in any form never shows its key.
TEST(NetifacesSecrets, NoLogLineHoldsTheWpaPsk) {
  lib_util::log::CaptureSink sink;
  netifaces::InterfaceSet set = netifaces::Parse({{"path", kFixtures + "four_adapters"}});
  ASSERT_EQ(set.Adapters.size(), 4u);
  ASSERT_EQ(set.Adapters[3].WifiPASSWD, "s3cr3t-psk-value");
  EXPECT_TRUE(sink.Records().empty());

  for (const NetworkAdapter& a : set.Adapters) {
    lib_util::log::Tracef("%v %+v", a, a);
    lib_util::log::Trace("adapter", a);
  }
  lib_util::log::Tracef("%v", set.Adapters);
  EXPECT_FALSE(sink.Records().empty());
  EXPECT_FALSE(sink.AnyContains("s3cr3t-psk-value"));
  EXPECT_TRUE(sink.AnyContains("WifiPASSWD:********"));
}

}  // namespace
}  // namespace lib_util_test
