// The records of the service interfaces: JSON form against text written by
// hand.
#include "entities/service_records.h"

#include <gtest/gtest.h>

#include <string>

#include "entities/tokens.h"
#include "lib_util/hardware/local_storage.h"
#include "support/error_matchers.h"
#include "support/record_shape.h"

using test_support::IsOk;

namespace entities_test {
namespace {

using test_support::DocumentOf;
using test_support::ExpectRoundTrip;
using test_support::T;
using test_support::Want;
using test_support::WantJson;
namespace rec = lib_util::record;

using entities::CurrentConnectionStatus;
using entities::Message;
using entities::RecalReappProgression;

// Writes three small records and compares the text, then reads the JSON back and expects equal
// values. The records treat empty fields differently: the connection status writes all its keys
// even when zero, while the progression record drops empty ones in both the JSON and the stored
// form. T(n) stands for n milliseconds after 2024-03-01T10:00:00Z, so T(42) is written as .042.
TEST(ServiceRecords, JsonForms) {
  CurrentConnectionStatus status{"208150123456789", "8933150000000000001", 75, true, "ok"};
  EXPECT_EQ(rec::ToJson(status).dump(),
            WantJson(R"({"imsi": "208150123456789", "ccid": "8933150000000000001",
                         "level": 75, "connected": true, "message": "ok"})"));
  EXPECT_EQ(rec::ToJson(CurrentConnectionStatus{}).dump(),
            WantJson(R"({"imsi": "", "ccid": "", "level": 0, "connected": false,
                         "message": ""})"));

  // The keys of this record are capitalised, unlike the lower-case keys of the other two.
  Message sms{3, "STATUS", "+33600000000", T(42)};
  EXPECT_EQ(rec::ToJson(sms).dump(),
            WantJson(R"({"Index": 3, "Content": "STATUS", "PhoneNumber": "+33600000000",
                         "Timestamp": "2024-03-01T10:00:00.042Z"})"));

  EXPECT_EQ(rec::ToJson(RecalReappProgression{}).dump(), "{}");
  EXPECT_EQ(rec::ToJson(RecalReappProgression{"u-1", 42.5}).dump(),
            WantJson(R"({"unit_id": "u-1", "progression": 42.5})"));
  EXPECT_EQ(DocumentOf(RecalReappProgression{}), Want("{}"));
  EXPECT_EQ(DocumentOf(RecalReappProgression{"u-1", 42.5}),
            Want(R"({"unit_id": "u-1", "progression": 42.5})"));
  // Each key is dropped on its own account: an empty unit id goes while the progression beside it
  // stays.
  EXPECT_EQ(DocumentOf(RecalReappProgression{"", 0.5}), Want(R"({"progression": 0.5})"));

  CurrentConnectionStatus status_back;
  // Going through text and into nlohmann::json, which sorts object keys, means the reader cannot
  // lean on the order in which the keys were written.
  ASSERT_THAT(rec::FromJson(nlohmann::json::parse(rec::ToJson(status).dump()), status_back),
              IsOk());
  EXPECT_EQ(status_back, status);
  Message sms_back;
  ASSERT_THAT(rec::FromJson(nlohmann::json::parse(rec::ToJson(sms).dump()), sms_back), IsOk());
  EXPECT_EQ(sms_back, sms);
  ExpectRoundTrip(RecalReappProgression{"u-1", 42.5}, "progression");
}

}  // namespace
}  // namespace entities_test
