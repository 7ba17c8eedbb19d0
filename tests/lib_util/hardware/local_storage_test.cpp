// The local storage record: stored shape against text written by hand.
#include "lib_util/hardware/local_storage.h"

#include <gtest/gtest.h>

#include <string>

#include "entities/service_records.h"
#include "entities/tokens.h"
#include "support/record_shape.h"

namespace lib_util_test {
namespace {

using test_support::DocumentOf;
using test_support::ExpectRoundTrip;
using test_support::T;
using test_support::Want;
using test_support::WantJson;
namespace rec = lib_util::record;

using lib_util::hardware::LocalStorage;

TEST(LocalStorageRecord, EmptyFieldsLeftOut) {
  EXPECT_EQ(DocumentOf(LocalStorage{}), Want("{}"));
  EXPECT_EQ(DocumentOf(LocalStorage{{}, "fr_FR", ""}), Want(R"({"language": "fr_FR"})"));
  LocalStorage full{T(9), "fr_FR", "45.76,4.83"};
  EXPECT_EQ(DocumentOf(full), Want(R"({"date_time": @T9, "language": "fr_FR",
      "geographical_position": "45.76,4.83"})"));

  // JSON never leaves out an instant.
  EXPECT_EQ(rec::ToJson(LocalStorage{{}, "fr_FR", ""}).dump(),
            WantJson(R"({"date_time": "0001-01-01T00:00:00Z", "language": "fr_FR"})"));

  ExpectRoundTrip(LocalStorage{}, "empty");
  ExpectRoundTrip(full, "full");
}

}  // namespace
}  // namespace lib_util_test
