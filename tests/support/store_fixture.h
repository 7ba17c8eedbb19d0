// A persistence context on a database of the test's own, dropped afterwards.
#pragma once

#include <gtest/gtest.h>

#include "adapters/data_save/data_save_mongo.h"
#include "support/mongo_db.h"

namespace test_support {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    db = UniqueDbName(info->name());
    ctx = data_save::InitDatabaseMongo("127.0.0.1", db);
  }
  void TearDown() override { raw.DropDatabase(db); }

  std::string db;
  std::shared_ptr<apis::GlobalPersistence> ctx;
  RawMongo raw;
};

}  // namespace test_support
