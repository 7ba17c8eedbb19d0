// The interfaces file reader: reuse and word reading.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "adapter_text.h"
#include "lib_util/hardware/netifaces/netifaces.h"
#include "lib_util/log/capture_sink.h"
#include "lib_util/log/logger.h"

namespace lib_util_test {
namespace {

using netifaces::NetworkAdapter;

TEST(NetifacesReader, ReusedReaderStartsAfresh) {
  netifaces::InterfacesReader r;
  r.filePath = kFixtures + "auto_lines";
  EXPECT_EQ(r.ParseInterfaces().size(), 6u);
  r.filePath = kFixtures + "unindented_address";
  std::vector<NetworkAdapter> second = r.ParseInterfaces();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(Describe(second[0]), "eth0 inet static netmask=255.0.0.0");
  EXPECT_EQ(r.context, 0);
  r.filePath = kFixtures + "does_not_exist";
  EXPECT_TRUE(r.ParseInterfaces().empty());
  EXPECT_TRUE(r.autoList.empty());
  EXPECT_EQ(r.context, -1);
}

TEST(NetifacesReader, ReadWord) {
  struct Case {
    std::string line, word;
    bool found;
    std::string value;
  } cases[] = {
      {"auto lo eth0", "auto", true, "lo"},
      {"autostart", "auto", true, "autostart"},
      {"auto  eth0", "auto", true, ""},
      {"auto auto eth0", "auto", true, "eth0"},
      {"auto", "auto", false, ""},
      {"auto ", "auto", false, ""},
      {" auto eth0", "auto", false, ""},
      {"allow-hotplug eth1", "allow-hotplug", true, "eth1"},
      {"allow-hotplug eth1", "auto", false, ""},
  };
  netifaces::InterfacesReader r;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(r.readWord(c.line, c.word), std::make_pair(c.found, c.value));
  }
}

}  // namespace
}  // namespace lib_util_test
