// Shared pieces of the store tests of this folder: a store fixture whose clock
// stands still, and small record makers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "adapters/data_save/mongo/requests.h"
#include "entities/gauge.h"
#include "lib_util/log/capture_sink.h"
#include "support/clock.h"
#include "support/log_lines.h"
#include "support/store_fixture.h"

namespace data_save_test {

using lib_util::Instant;

using test_support::CountPrefix;
using test_support::kTestTime;

// Secrets of the sample controller and local settings: they must never show
// in a log line.
inline constexpr const char* kWifiSecret = "wifi-secret-4711";
inline constexpr const char* kApSecret = "ap-secret-0815";

// A gauge calibration with both offsets, updated at a fixed instant.
inline entities::GaugeCalibre Gauge(const std::string& id, double zero, double two) {
  entities::GaugeCalibre g;
  g.ID = id;
  g.Offset.Offset0kg = zero;
  g.Offset.Offset2kg = two;
  g.LastUpdateDate = Instant::FromUnixMillis(1709287200000);
  return g;
}

// A store test whose clock says kTestTime.
class FixedClockStoreTest : public test_support::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    clock_.emplace(kTestTime);
  }
  void TearDown() override {
    clock_.reset();
    StoreTest::TearDown();
  }

 private:
  std::optional<test_support::ScopedClock> clock_;
};

// Values of one field of each record, as a set (lists are compared as sets:
// the server's order is not part of any contract here).
// A copy of the list in ascending order.
template <class T>
std::vector<T> Sorted(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v;
}

template <class R, class F>
std::set<std::string> SetOf(const std::vector<R>& records, F field) {
  std::set<std::string> out;
  for (const auto& r : records) out.insert(field(r));
  return out;
}

}  // namespace data_save_test
