// The host check: the name-resolution program is a recorded run.
#include "lib_util/hardware/net_check/net_check.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "adapters/connection/connection_status.h"
#include "adapters/connection/execute_command.h"
#include "languages/language/language.h"
#include "lib_util/hardware/iface_list/fake_interface_list.h"
#include "lib_util/hardware/iface_list/iface_list.h"
#include "lib_util/log/capture_sink.h"
#include "lib_util/process/recording_runner.h"

namespace lib_util_test {
namespace {

using lib_util::log::CaptureSink;
using lib_util::log::Level;
using lib_util::process::RecordingRunner;
using Args = std::vector<std::string>;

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
    if (c.start_fails)
      runner.SetStartFailure("/usr/bin/nslookup");
    else
      runner.SetAnswer("/usr/bin/nslookup", "Server: 127.0.0.53\n", c.status);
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

}  // namespace
}  // namespace lib_util_test
