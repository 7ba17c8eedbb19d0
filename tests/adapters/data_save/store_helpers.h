// Shared pieces of the store tests of this folder: a store fixture whose clock
// stands still, and small record makers.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/store_fixture.h"
#include "adapters/data_save/mongo/requests.h"
#include "lib_util/log/capture_sink.h"
#include "lib_util/time/clock.h"

namespace stores_a_test {

using lib_util::Instant;

// 2024-03-01T10:00:00.123Z
inline const Instant kNow = Instant::FromUnixMillis(1709287200123);

// A store test whose clock says kNow.
class FixedClockStoreTest : public data_save::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    lib_util::clock::SetNowForTest([] { return kNow; });
  }
  void TearDown() override {
    lib_util::clock::SetNowForTest(nullptr);
    StoreTest::TearDown();
  }
};

// Values of one field of each record, as a set (lists are compared as sets:
// the server's order is not part of any contract here).
template <class R, class F>
std::set<std::string> SetOf(const std::vector<R>& records, F field) {
  std::set<std::string> out;
  for (const auto& r : records) out.insert(field(r));
  return out;
}

// Number of captured records at `level` whose message starts with `prefix`.
inline int CountPrefix(const lib_util::log::CaptureSink& sink, lib_util::log::Level level,
                       const std::string& prefix) {
  int n = 0;
  for (const auto& m : sink.Messages(level)) n += m.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

}  // namespace stores_a_test
