// The export and import pages, with the system double as the USB key's
// mount service. The export writes its files into the working directory, so
// these tests work in a temporary one.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib_util/log/capture_sink.h"
#include "screen_fixture.h"
#include "support/error_matchers.h"
#include "support/mongo_db.h"

using test_support::IsOk;

namespace second_screen_test {
namespace {

namespace fs = std::filesystem;
using lib_util::log::CaptureSink;
using lib_util::log::Level;
using second_screen::ENTER;
using second_screen::EXECUTE_EXPORT;
using second_screen::EXPORT_CONFIG;
using second_screen::exportConfig;
using second_screen::importConfig;
using second_screen::OnButtonAction;
using second_screen::StepResult;

// Drives the export and import pages with key presses and checks three things: the returned text,
// the texts shown on the screen and the calls recorded by the system double. A fresh temporary
// directory becomes the working directory of each test, and its subdirectory "key" plays the USB
// key. SetUp also stores a controller with serial number S1, and the files the import tests put on
// the key begin with that serial. Tests set the mount state first, then call a page directly or go
// through OnButtonAction.
class UsbPagesTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    saved_cwd_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "second-screen-usb-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable string, and
    // work_ is taken from it only after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    work_ = pattern;
    fs::create_directory(work_ / "key");
    fs::current_path(work_);
    lib_util::settings().usb_import_dir = (work_ / "key").string() + "/";
    entities::ControllerConfig controller;
    controller.Device.SerialNumber = "S1";
    ASSERT_THAT(ctx->SaveController(controller), IsOk());
  }
  void TearDown() override {
    // The old working directory comes back before the tree is removed, so the process does not
    // stand in a deleted directory. The error_code overload keeps a failed removal from throwing
    // out of TearDown.
    fs::current_path(saved_cwd_);
    std::error_code ec;
    fs::remove_all(work_, ec);
    ScreenTest::TearDown();
  }

  void WriteKeyFile(const std::string& name, const std::string& content) {
    std::ofstream(work_ / "key" / name) << content;
  }

  fs::path saved_cwd_;
  fs::path work_;
};

TEST_F(UsbPagesTest, NoKeyMountedRunsNothing) {
  system->SetMounted(false, "No USB key~~found");
  // An importable file lies on the key although the mount fails, so the zero count of equipments
  // further down shows that the import stopped at the mount check.
  WriteKeyFile("S1-equipments.json",
               R"({"id":"9","name":"From key","type":"unit"})"
               "\n");
  CaptureSink sink;

  EXPECT_EQ(exportConfig(screen, ENTER), "No USB key~~found");
  EXPECT_EQ(importConfig(screen, ENTER), "No USB key~~found");

  EXPECT_EQ(Shown(), (Texts{"export in~~progress...", "Import in~~progress..."}));
  // One record from the export and one from the import make 2.
  EXPECT_EQ(sink.Count(Level::Error, "no usb key mounted with message:No USB key~~found"), 2);
  EXPECT_TRUE(system->CallsOf("ExecuteMv").empty());
  EXPECT_EQ(raw.Count(db, "equipments"), 0);
  for (const auto& entry : fs::directory_iterator(work_)) EXPECT_EQ(entry.path().filename(), "key");
}

TEST_F(UsbPagesTest, TheMountTextIsTranslatedWhenItIsAKey) {
  system->SetMounted(false, "can't mount~~USB key");
  languages::language::localizer.Set("fr_FR");
  EXPECT_EQ(importConfig(screen, ENTER), "impossible de~~monter la~~cle USB");
  EXPECT_EQ(exportConfig(screen, ENTER), "impossible de~~monter la~~cle USB");
  EXPECT_EQ(Shown(), (Texts{"Import en~~cours...", "export en~~cours..."}));
}

TEST_F(UsbPagesTest, ExportMovesTheSevenFilesOntoTheKey) {
  system->SetMounted(true);
  std::vector<std::string> present;
  // The hook runs during the move and looks for the files in the working directory at that moment.
  // Names are kept in call order, so comparing with the table list checks both presence and order.
  system->OnExecuteMv([&](const std::vector<std::string>& names) {
    for (const std::string& n : names) {
      if (fs::exists(work_ / (n + ".json"))) present.push_back(n);
    }
    return lib_util::Error();
  });
  EXPECT_EQ(exportConfig(screen, ENTER), "Export done!");
  const std::vector<std::string>& tables = test_support::kExportedCollections;
  EXPECT_EQ(present, tables);
  ASSERT_EQ(system->CallsOf("ExecuteMv").size(), 1u);
  EXPECT_EQ(system->CallsOf("ExecuteMv")[0].args, tables);
}

TEST_F(UsbPagesTest, AFailingMoveShowsItsText) {
  system->SetMounted(true);
  system->SetMvError(lib_util::Error("mv: no space left on device"));
  // With this state set, ENTER reaches the export through the button dispatch, so the step's next
  // state is checked together with its text.
  screen.latestState = EXPORT_CONFIG;
  StepResult step = OnButtonAction(screen, ENTER);
  EXPECT_EQ(step.state, EXECUTE_EXPORT);
  EXPECT_EQ(step.text, "mv: no space left on device");
  EXPECT_EQ(Shown(), (Texts{"export in~~progress...", "mv: no space left on device"}));
}

TEST_F(UsbPagesTest, ImportFromTheKey) {
  system->SetMounted(true);
  WriteKeyFile("S1-equipments.json",
               R"({"id":"9","name":"From key","type":"unit"})"
               "\n");
  EXPECT_EQ(importConfig(screen, ENTER), "Import done!");
  auto [unit, err] = ctx->FindUnitById("9");
  ASSERT_THAT(err, IsOk());
  EXPECT_EQ(unit.Equipment.Name, "From key");

  // The valid equipments file is still on the key, and the result names the one collection that
  // failed.
  WriteKeyFile("S1-devices.json", "this is not JSON\n");
  EXPECT_EQ(importConfig(screen, ENTER), "import errors: devices: error is~encountered");
  languages::language::localizer.Set("fr_FR");
  // rfind with position 0 is a prefix test: the start of the message stays the same in French, and
  // the rest is left open.
  EXPECT_EQ(importConfig(screen, ENTER).rfind("import errors: devices: ", 0), 0u);
  // The mount was asked each time; the import itself does not consult it.
  EXPECT_EQ(system->CallsOf("HasUsbAlreadyMounted").size(), 3u);
}

}  // namespace
}  // namespace second_screen_test
