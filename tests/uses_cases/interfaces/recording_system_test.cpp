// The system stand-in that later tests rely on: what it records and answers.
#include "uses_cases/interfaces/recording_system.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/error_matchers.h"

using test_support::IsOk;

namespace uses_cases_test {
namespace {

using interfaces::RecordingSystem;
using interfaces::SystemCall;
using lib_util::Error;

// Export and import take the System as a Mount.
lib_util::Result<std::string> ExportLike(interfaces::Mount& mount,
                                         const std::vector<std::string>& names) {
  auto [text, mounted] = mount.HasUsbAlreadyMounted();
  // With nothing mounted, the system's text comes back with an empty error, so a caller has to
  // look at the text to notice that nothing was moved.
  if (!mounted) return {text, {}};
  return {"", mount.ExecuteMv(names)};
}

TEST(RecordingSystemDouble, ServesAsAMountWithTheSetAnswers) {
  auto system = std::make_shared<RecordingSystem>();
  system->SetMounted(false, "No USB key");
  EXPECT_EQ(ExportLike(*system, {"alerts"}), (lib_util::Result<std::string>{"No USB key", {}}));
  // The unmounted path must stop before the move, so no ExecuteMv is on record yet.
  EXPECT_TRUE(system->CallsOf("ExecuteMv").empty());

  system->SetMounted(true);
  system->SetMvError(Error("mv: no space left"));
  EXPECT_EQ(ExportLike(*system, {"alerts", "events"}).second, Error("mv: no space left"));
  ASSERT_EQ(system->CallsOf("ExecuteMv").size(), 1u);
  EXPECT_EQ(system->CallsOf("ExecuteMv")[0].args, (std::vector<std::string>{"alerts", "events"}));

  std::vector<std::string> seen;
  // The function's answer takes precedence over the error given to SetMvError, which is still set
  // here, so the next move succeeds.
  system->OnExecuteMv([&](const std::vector<std::string>& names) {
    seen = names;
    return Error();
  });
  EXPECT_FALSE(ExportLike(*system, {"devices"}).second);
  EXPECT_EQ(seen, std::vector<std::string>{"devices"});

  // Errors are set per operation name: RebootDevice fails while DisplayMessage still succeeds.
  system->SetError("RebootDevice", Error("busy"));
  EXPECT_EQ(system->RebootDevice("from screen"), Error("busy"));
  EXPECT_THAT(system->DisplayMessage("Ok"), IsOk());
  system->SetUsbDevices({{"sda1", "KEY"}});
  EXPECT_EQ(system->GetUsbDevices().first, (std::map<std::string, std::string>{{"sda1", "KEY"}}));
  EXPECT_TRUE(system->IsUsbAlreadyMounted("sda1"));
  // Three HasUsbAlreadyMounted and two ExecuteMv calls come from ExportLike, and the four direct
  // calls bring the total to nine.
  EXPECT_EQ(system->Calls().size(), 9u);
}

// The OnCall function sees each call once recorded, and may read the stand-in
// (it runs outside its lock); the answers stay those set.
TEST(RecordingSystemDouble, OnCallSeesEachCallAsRecorded) {
  RecordingSystem system;
  std::vector<std::string> seen;
  system.OnCall([&](const SystemCall& call) {
    std::string line = call.operation;
    // Arguments are joined with spaces, so a call without any, such as HasUsbAlreadyMounted,
    // leaves just its name before the count.
    for (const std::string& a : call.args) line += " " + a;
    seen.push_back(line + " #" + std::to_string(system.Calls().size()));
  });
  system.SetError("DisplayMessage", Error("no display"));
  system.SetMounted(true, "mounted");
  EXPECT_EQ(system.DisplayMessage("Ok"), Error("no display"));
  EXPECT_EQ(system.HasUsbAlreadyMounted(), (std::pair<std::string, bool>{"mounted", true}));
  EXPECT_THAT(system.ExecuteMv({"alerts", "events"}), IsOk());
  EXPECT_EQ(seen,
            (std::vector<std::string>{
                "DisplayMessage Ok #1", "HasUsbAlreadyMounted #2", "ExecuteMv alerts events #3"}));
}

}  // namespace
}  // namespace uses_cases_test
