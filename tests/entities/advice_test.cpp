// Advice: stored shape and JSON form against documents written by hand.
#include "entities/advice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "entities/events.h"
#include "support/error_matchers.h"
#include "support/record_shape.h"

using test_support::IsOk;

namespace entities_test {
namespace {

using test_support::DocToRead;
using test_support::DocumentOf;
using test_support::ExpectRoundTrip;
using test_support::T;
using test_support::Want;
using test_support::WantJson;
namespace rec = lib_util::record;

using entities::Advice;

// Checks Advice against hand-written documents in both directions: a filled record, one without
// its parameter and an empty one are written out, then the full document is read back and sent
// through a round trip. The marks @T0 and @Z in the expected texts stand for the test instant and
// the zero instant.
TEST(AdviceRecord, StoredShapeAndJson) {
  Advice a{"refill", "a-1", T(0), "u-1", "Add refrigerant", "3 kg"};
  const char* full = R"({"advice_type": "refill", "advice_id": "a-1", "generated_on": @T0,
      "unit_id": "u-1", "message": "Add refrigerant", "param_1": "3 kg"})";
  EXPECT_EQ(DocumentOf(a), Want(full));
  EXPECT_EQ(rec::ToJson(a).dump(), WantJson(R"({"advice_type": "refill", "advice_id": "a-1",
      "generated_on": "2024-03-01T10:00:00Z", "unit_id": "u-1", "message": "Add refrigerant",
      "param_1": "3 kg"})"));

  // An empty "param_1" is left out of both forms. The other texts are written even when empty, as
  // the default record below shows.
  a.Param1.clear();
  EXPECT_EQ(DocumentOf(a), Want(R"({"advice_type": "refill", "advice_id": "a-1",
      "generated_on": @T0, "unit_id": "u-1", "message": "Add refrigerant"})"));
  EXPECT_FALSE(rec::ToJson(a).contains("param_1"));
  EXPECT_EQ(DocumentOf(Advice{}), Want(R"({"advice_type": "", "advice_id": "",
      "generated_on": @Z, "unit_id": "", "message": ""})"));

  // The input is the hand-written text and not the writer's output, so a mistake shared by writer
  // and reader cannot hide here.
  Advice back;
  ASSERT_THAT(rec::FromBson(DocToRead(full).get(), back), IsOk());
  EXPECT_EQ(back, (Advice{"refill", "a-1", T(0), "u-1", "Add refrigerant", "3 kg"}));
  ExpectRoundTrip(back, "full");
  ExpectRoundTrip(Advice{}, "empty");
}

}  // namespace
}  // namespace entities_test
