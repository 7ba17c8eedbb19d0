/*
 * Checks how the list of revoked tokens is read and saved against a real database. The tests go
 * through ctx for the store's own calls and through raw for the stored document, so both the
 * answer and what was written are seen. A read of an empty collection creates the document, a save
 * replaces it, and a read of a damaged document must leave it alone.
 */
#include <functional>

#include "entities/controller.h"
#include "entities/tokens.h"
#include "lib_util/hardware/local_storage.h"
#include "store_helpers.h"
#include "support/error_matchers.h"

using test_support::IsOk;

namespace data_save_test {
namespace {

using entities::ListOfBlackListedTokens;
using lib_util::log::CaptureSink;
using lib_util::log::Level;
using test_support::BsonDoc;
using test_support::Keys;
using test_support::TypeOf;
using test_support::ValueJson;

class TokenStoreTest : public FixedClockStoreTest {};

TEST_F(TokenStoreTest, FirstReadStoresTheEmptyListThenSavesReplaceIt) {
  auto [list, err] = ctx->GetListBlackListedTokens();
  EXPECT_THAT(err, IsOk());
  EXPECT_EQ(list, ListOfBlackListedTokens{});
  auto docs = raw.Find(db, "black_listed_tokens");
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(Keys(docs[0]), (std::vector<std::string>{"_id", "tokens", "last_interaction"}));
  EXPECT_EQ(TypeOf(docs[0], "tokens"), BSON_TYPE_NULL);
  // A default instant is stored as a real date: -62135596800000 milliseconds from 1970 is the
  // start of year 1.
  EXPECT_EQ(ValueJson(docs[0], "last_interaction"),
            R"({ "$date" : { "$numberLong" : "-62135596800000" } })");

  ListOfBlackListedTokens two;
  two.Tokens = {"tok-b", "tok-a"};
  two.LastInteraction = kTestTime;
  ASSERT_THAT(ctx->SetListBlackListedTokens(two), IsOk());
  EXPECT_EQ(ctx->GetListBlackListedTokens().first, two);
  // The first read already stored one document, so a count of 1 shows that the save replaced it.
  EXPECT_EQ(raw.Count(db, "black_listed_tokens"), 1);
}

TEST_F(TokenStoreTest, AnUnreadableListIsAnsweredAndLeftAsStored) {
  BsonDoc stored;
  {
    bson_t arr;
    // The child array writes into the parent's buffer, so it must be closed before anything else
    // is appended to the parent. BSON arrays use their indexes as keys, hence "0" and "1".
    bson_append_array_begin(stored.get(), "tokens", -1, &arr);
    bson_append_utf8(&arr, "0", -1, "revoked-1", -1);
    bson_append_utf8(&arr, "1", -1, "revoked-2", -1);
    bson_append_array_end(stored.get(), &arr);
  }
  // Text where a date belongs makes the document unreadable, while the tokens ahead of it can
  // still be read.
  stored.Text("last_interaction", "yesterday");
  raw.Insert(db, "black_listed_tokens", stored);

  CaptureSink sink;
  auto [list, err] = ctx->GetListBlackListedTokens();
  EXPECT_THAT(err, IsOk());
  EXPECT_EQ(list.Tokens.vec(), (std::vector<std::string>{"revoked-1", "revoked-2"}));
  auto warnings = sink.Messages(Level::Warn);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind("error reading black listed tokens:", 0), 0u) << warnings[0];
  auto docs = raw.Find(db, "black_listed_tokens");
  ASSERT_EQ(docs.size(), 1u);
  // Writing an empty list back here, as after a first read, would lose both revoked tokens.
  EXPECT_EQ(ValueJson(docs[0], "last_interaction"), "\"yesterday\"") << "not written back";
}

}  // namespace
}  // namespace data_save_test
