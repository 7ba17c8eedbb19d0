// ExecuteCommand through the recording runner: what it logs.
#include "adapters/connection/execute_command.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "adapters/connection/connection_status.h"
#include "connection_helpers.h"
#include "languages/language/language.h"
#include "lib_util/hardware/iface_list/fake_interface_list.h"
#include "lib_util/hardware/iface_list/iface_list.h"
#include "lib_util/hardware/net_check/net_check.h"
#include "lib_util/log/capture_sink.h"
#include "lib_util/process/recording_runner.h"
#include "support/error_matchers.h"

using test_support::IsOk;
using testing::Not;

namespace connection_test {
namespace {

using lib_util::log::CaptureSink;
using lib_util::log::Level;
using lib_util::process::RecordingRunner;
using Args = std::vector<std::string>;

TEST(ExecuteCommand, LogsTheProgramAndItsOutputButNeverTheArguments) {
  RecordingRunner runner;
  runner.SetAnswer("systemctl", "unit started\n");
  // A run that prints something and then fails, to show that neither the output nor its log line
  // is lost with a non-zero status.
  runner.SetAnswer("/sbin/route", "partial table\n", 1);
  CaptureSink sink;

  // The second argument is a marker, easy to find if it reached a log line.
  auto [out, err] = connection::ExecuteCommand("systemctl", {"start", "secret-unit-arg"});
  EXPECT_EQ(out, "unit started\n");
  EXPECT_THAT(err, IsOk());
  auto [out2, err2] = connection::ExecuteCommand("/sbin/route", {});
  EXPECT_EQ(out2, "partial table\n") << "the output comes with the failure";
  ASSERT_THAT(err2, Not(IsOk()));
  // The error holds the program and its status, without the output, which the caller has in the
  // first result.
  EXPECT_EQ(err2.message(), "/sbin/route: exit status 1");

  ASSERT_FALSE(runner.Runs().empty());
  // The marker did reach the program, so its absence from the log below is not due to a dropped
  // argument.
  EXPECT_EQ(runner.Runs()[0].args, (Args{"start", "secret-unit-arg"}));
  // Two lines for each run, with the output as it came, newline included.
  EXPECT_EQ(sink.Messages(Level::Info),
            (Args{"Exec: systemctl",
                  "Result:unit started\n",
                  "Exec: /sbin/route",
                  "Result:partial table\n"}));
  EXPECT_FALSE(sink.AnyContains("secret-unit-arg"));
}

}  // namespace
}  // namespace connection_test
