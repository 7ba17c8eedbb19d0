// Gauge calibrations on a real server.
#include <gtest/gtest.h>

#include <set>

#include "adapters/data_save/mongo/requests.h"
#include "lib_util/log/capture_sink.h"
#include "store_helpers.h"
#include "support/error_matchers.h"
#include "support/store_fixture.h"

using test_support::IsOk;

namespace data_save_test {

using test_support::StoreTest;

namespace {

using entities::GaugeCalibre;
using lib_util::Instant;
using lib_util::log::CaptureSink;
using lib_util::log::Level;
using test_support::BsonDoc;

using data_save_test::Gauge;

class GaugeStoreTest : public StoreTest {};

TEST_F(GaugeStoreTest, SaveReplacesByIdAndFindReadsItBack) {
  ASSERT_THAT(ctx->SaveGaugeCalibration(Gauge("g1", 1.5, 8.25)), IsOk());
  // Same identifier, new values: the count of 1 rules out a second insert, and the lookup below
  // rules out that the first values were kept.
  ASSERT_THAT(ctx->SaveGaugeCalibration(Gauge("g1", 2.5, 9.5)), IsOk());
  EXPECT_EQ(raw.Count(db, "gauge_list"), 1);
  auto [g, err] = ctx->FindGaugeCalibration("g1");
  ASSERT_THAT(err, IsOk());
  EXPECT_EQ(g, Gauge("g1", 2.5, 9.5));

  // Created after the successful lookup, so the exact comparison covers the miss alone.
  CaptureSink sink;
  auto [miss, miss_err] = ctx->FindGaugeCalibration("g9");
  EXPECT_EQ(miss_err, lib_util::ErrNoDocuments());
  EXPECT_EQ(miss, GaugeCalibre{});
  EXPECT_EQ(sink.Messages(Level::Error),
            std::vector<std::string>{"Cannot find the calibration parameter of gauge:g9"});
}

TEST_F(GaugeStoreTest, ListSkipsAGaugeThatDoesNotRead) {
  ASSERT_THAT(ctx->SaveGaugeCalibration(Gauge("g1", 1, 2)), IsOk());
  // Planted through raw, with text where "offset" should hold a record. It goes in between two
  // good gauges, so a list that stopped at the first failure would lose "g2".
  raw.Insert(db, "gauge_list", BsonDoc().Text("id", "bad").Text("offset", "not a record"));
  ASSERT_THAT(ctx->SaveGaugeCalibration(Gauge("g2", 3, 4)), IsOk());
  CaptureSink sink;
  auto [gauges, err] = ctx->GetGaugeList();
  EXPECT_THAT(err, IsOk());
  std::set<std::string> ids;
  for (const auto& g : gauges) ids.insert(g.ID);
  EXPECT_EQ(ids, (std::set<std::string>{"g1", "g2"}));
  // The skipped gauge shows up in the log alone: one error line, while the call itself succeeds.
  EXPECT_EQ(sink.Messages(Level::Error).size(), 1u);
}

TEST_F(GaugeStoreTest, DeletionsOfMissesAndOfAnEmptyListAreNoErrors) {
  auto [empty, err0] = ctx->GetGaugeList();
  EXPECT_THAT(err0, IsOk());
  EXPECT_TRUE(empty.empty());
  // Deleting from an empty collection and deleting an unknown identifier both count as success.
  EXPECT_THAT(ctx->DeleteAllGaugeCalibration(), IsOk());
  EXPECT_THAT(ctx->DeleteGaugeCalibration("g9"), IsOk());

  for (const char* id : {"g1", "g2", "g3"})
    ASSERT_THAT(ctx->SaveGaugeCalibration(Gauge(id, 1, 2)), IsOk());
  // Starts after the saves and the deletions that found nothing, so the exact list below holds one
  // line for each of the two deletions that follow.
  CaptureSink sink;
  EXPECT_THAT(ctx->DeleteGaugeCalibration("g2"), IsOk());
  EXPECT_EQ(raw.Count(db, "gauge_list"), 2);
  EXPECT_THAT(ctx->DeleteAllGaugeCalibration(), IsOk());
  EXPECT_EQ(raw.Count(db, "gauge_list"), 0);
  EXPECT_EQ(sink.Messages(Level::Info),
            (std::vector<std::string>{"Delete Gauge Calibration Data:g2",
                                      "Delete All of the Gauge Calibration Data."}));
}

}  // namespace
}  // namespace data_save_test
