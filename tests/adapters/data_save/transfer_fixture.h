// Export and import tests: a database of the test's own (StoreTest), a
// temporary working directory (where exports write their files) holding the
// USB key's directory "key/", which the import reads, and the recording
// System double as the Mount.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "lib_util/settings.h"
#include "support/settings.h"
#include "support/store_fixture.h"
#include "uses_cases/interfaces/recording_system.h"

namespace data_save_test {

using data_save::InitDatabaseMongo;
using test_support::StoreTest;

class TransferTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    char tmpl[] = "/tmp/export_import_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    key_dir = dir + "/key/";
    std::filesystem::create_directory(key_dir);
    settings_.emplace();
    lib_util::settings().usb_import_dir = key_dir;
    system = std::make_shared<interfaces::RecordingSystem>();
    system->SetMounted(true);
  }

  void TearDown() override {
    settings_.reset();
    std::filesystem::current_path(old_cwd);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    for (const auto& name : other_dbs) raw.DropDatabase(name);
    StoreTest::TearDown();
  }

  // A context on a second, fresh database, dropped after the test.
  std::shared_ptr<apis::GlobalPersistence> OtherDatabase(std::string& name) {
    name = test_support::UniqueDbName("other");
    other_dbs.push_back(name);
    return InitDatabaseMongo("127.0.0.1", name);
  }

  // The path the import reads for a collection and a serial number.
  std::string KeyFile(const std::string& serial, const std::string& collection) const {
    return key_dir + serial + "-" + collection + ".json";
  }

  static void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
    ASSERT_TRUE(f.good()) << path;
  }

  static std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  // The lines of a file, without their line ends.
  static std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream f(path, std::ios::binary);
    for (std::string line; std::getline(f, line);) out.push_back(line);
    return out;
  }

  std::string dir;
  std::string key_dir;
  std::filesystem::path old_cwd;
  std::optional<test_support::ScopedSettings> settings_;
  std::vector<std::string> other_dbs;
  std::shared_ptr<interfaces::RecordingSystem> system;
};

}  // namespace data_save_test
