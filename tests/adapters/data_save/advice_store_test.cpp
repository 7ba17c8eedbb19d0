/*
 * Checks how advices are saved, listed and deleted, through the store's own calls and through raw
 * document counts. Each save adds a document, so equal advices pile up, and each delete by id
 * takes away at most one. The steps build on each other: the last comparison holds only after the
 * deletes before it.
 */
#include <algorithm>
#include <chrono>
#include <limits>

#include "entities/advice.h"
#include "entities/events.h"
#include "store_helpers.h"
#include "support/error_matchers.h"

using test_support::IsOk;

namespace data_save_test {
namespace {

using entities::Advice;
using test_support::BsonDoc;

class AdviceStoreTest : public FixedClockStoreTest {};

TEST_F(AdviceStoreTest, SavedTwiceDeletedOneByOne) {
  Advice a;
  a.AdviceType = "leak";
  a.AdviceId = "a1";
  a.GeneratedOn = kTestTime;
  a.UnitId = "u1";
  a.Message = "check the receiver";
  Advice b = a;
  b.AdviceId = "b1";
  b.Param1 = "12";

  // "advices" is not among the collections created at start.
  EXPECT_EQ(raw.Count(db, "advices"), 0);
  ASSERT_THAT(ctx->SaveAdvice(a), IsOk());
  ASSERT_THAT(ctx->SaveAdvice(a), IsOk());
  ASSERT_THAT(ctx->SaveAdvice(b), IsOk());
  auto [list, err] = ctx->ListAdvices();
  EXPECT_THAT(err, IsOk());
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(std::count(list.begin(), list.end(), a), 2);
  EXPECT_EQ(std::count(list.begin(), list.end(), b), 1);

  // Two documents carry the id a1, so the count goes from 2 to 1 to 0 over the first two calls,
  // and the third finds nothing.
  EXPECT_THAT(ctx->DeleteAdvice("a1"), IsOk());
  EXPECT_EQ(raw.Count(db, "advices", BsonDoc().Text("advice_id", "a1")), 1);
  EXPECT_THAT(ctx->DeleteAdvice("a1"), IsOk());
  EXPECT_THAT(ctx->DeleteAdvice("a1"), IsOk()) << "a miss is no error";
  EXPECT_EQ(raw.Count(db, "advices", BsonDoc().Text("advice_id", "a1")), 0);
  EXPECT_EQ(raw.Count(db, "advices"), 1);

  // DeleteAll drops the events but keeps the advices.
  ctx->DeleteAll();
  EXPECT_EQ(ctx->ListAdvices().first, std::vector<Advice>{b});
}

}  // namespace
}  // namespace data_save_test
