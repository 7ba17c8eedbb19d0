// The token black list: stored shape against text written by hand.
#include "entities/tokens.h"

#include <gtest/gtest.h>

#include <string>

#include "entities/service_records.h"
#include "lib_util/hardware/local_storage.h"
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

using entities::ListOfBlackListedTokens;
using lib_util::record::List;

// Checks how the token list is written and read in both forms, above all the difference between a
// list that was never filled, written as null, and one that holds entries. The zero instant is
// written out rather than left out, as @Z in the stored text and as year 1 in JSON.
TEST(TokensRecord, NeverFilledListIsNull) {
  EXPECT_EQ(DocumentOf(ListOfBlackListedTokens{}),
            Want(R"({"tokens": null, "last_interaction": @Z})"));
  EXPECT_EQ(rec::ToJson(ListOfBlackListedTokens{}).dump(),
            WantJson(R"({"tokens": null, "last_interaction": "0001-01-01T00:00:00Z"})"));

  ListOfBlackListedTokens two{{"t-1", "t-2"}, T(250)};
  EXPECT_EQ(DocumentOf(two), Want(R"({"tokens": ["t-1", "t-2"], "last_interaction": @T250})"));
  // T(250) is a quarter of a second, written as .25 because trailing zeros of the fraction are
  // dropped.
  EXPECT_EQ(rec::ToJson(two).dump(), WantJson(R"({"tokens": ["t-1", "t-2"],
                         "last_interaction": "2024-03-01T10:00:00.25Z"})"));

  ListOfBlackListedTokens back;
  ASSERT_THAT(rec::FromBson(DocToRead(R"({"tokens": null, "last_interaction": @Z})").get(), back),
              IsOk());
  EXPECT_TRUE(back.Tokens.IsNil());
  EXPECT_TRUE(back.LastInteraction.IsZero());

  // The third case is filled but empty, with a real time, so it differs from the first in both
  // fields.
  for (const auto& [label, list] :
       {std::pair{"empty", ListOfBlackListedTokens{}},
        std::pair{"two", two},
        std::pair{"emptied", ListOfBlackListedTokens{List<std::string>::Empty(), T(0)}}}) {
    ExpectRoundTrip(list, label);
  }
}

}  // namespace
}  // namespace entities_test
