/*
 * Saves and reads back the local storage record of a real store, with the save time known in
 * advance. A read before the first save answers an empty record and the no-documents error. Each
 * save then stamps its own time and replaces the single stored document.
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

using lib_util::hardware::LocalStorage;
using lib_util::log::CaptureSink;
using lib_util::log::Level;
using test_support::Keys;

class LocalStorageStoreTest : public FixedClockStoreTest {};

TEST_F(LocalStorageStoreTest, SaveStampsTheTimeAndReplacesWhole) {
  auto [none, err] = ctx->GetLocalStorage();
  EXPECT_EQ(none, LocalStorage{});
  EXPECT_EQ(err, lib_util::ErrNoDocuments());

  LocalStorage ls;
  ls.Language = "fr_FR";
  ls.DateTime = kTestTime - std::chrono::hours(48);  // replaced by the save time
  CaptureSink sink;
  ASSERT_THAT(ctx->SaveLocalStorage(ls), IsOk());
  EXPECT_TRUE(sink.Has(Level::Debug, lib_util::log::Print("SaveLocalStorage", ls)))
      << "the record as the caller passed it";
  auto docs = raw.Find(db, "local_storage");
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(Keys(docs[0]), (std::vector<std::string>{"_id", "date_time", "language"}));
  auto [got, err2] = ctx->GetLocalStorage();
  EXPECT_THAT(err2, IsOk());
  // The stored time keeps milliseconds only, so the expected one is cut likewise.
  EXPECT_EQ(got, (LocalStorage{kTestTime.TruncatedToMillis(), "fr_FR", ""}));

  // Leaving the language empty shows that nothing of the first record is merged in.
  LocalStorage pos;
  pos.GeographicalPosition = "45.7,4.8";
  ASSERT_THAT(ctx->SaveLocalStorage(pos), IsOk());
  EXPECT_EQ(raw.Count(db, "local_storage"), 1);
  EXPECT_EQ(ctx->GetLocalStorage().first,
            (LocalStorage{kTestTime.TruncatedToMillis(), "", "45.7,4.8"}));
}

}  // namespace
}  // namespace data_save_test
