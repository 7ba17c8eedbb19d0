// Units on a real server, and the unit and gauge stores without one.
#include <gtest/gtest.h>

#include <set>

#include "adapters/data_save/mongo/requests.h"
#include "lib_util/log/capture_sink.h"
#include "store_helpers.h"
#include "support/error_matchers.h"
#include "support/store_fixture.h"

using test_support::IsOk;
using testing::Not;

namespace data_save_test {

namespace mongo = data_save::mongo;
using data_save::mongoCtx;
using test_support::StoreTest;

namespace {

using entities::GaugeCalibre;
using entities::Unit;
using lib_util::Instant;
using lib_util::log::CaptureSink;
using lib_util::log::Level;
using test_support::BsonDoc;
using test_support::TypeOf;
using test_support::ValueJson;

// Builds a complete unit with text, numbers, a date, a nested flag and a list entry, so a round
// trip covers each of these kinds. The instant ends in 123 milliseconds, which a BSON date can
// hold. SaveUnit needs both id and name to be non-empty; the refusal test passes empty ones on
// purpose.
Unit MakeUnit(const std::string& id, const std::string& name) {
  Unit u;
  u.Equipment.Id = id;
  u.Equipment.Name = name;
  u.Equipment.Type = "unit";
  u.FluidType = "R404A";
  u.TankVolume = 120.5;
  u.HpConsign = -3;
  u.InstallationDate = Instant::FromUnixMillis(1709287200123);
  u.UnitFlagsAndAlarms.UnitState = "ok";
  u.UnitFlagsAndAlarms.TechnicalError.Lp = true;
  entities::Engine engine;
  engine.Id = "e1";
  engine.Stage = 2;
  u.Engines.push_back(engine);
  return u;
}

// Reduces a list to its ids, so that the checks do not depend on the order in which the server
// returns the units.
std::set<std::string> UnitIds(const std::vector<Unit>& units) {
  return data_save_test::SetOf(units, [](const Unit& u) { return u.Equipment.Id; });
}

class UnitStoreTest : public StoreTest {};

TEST_F(UnitStoreTest, SavedUnitReadsBackWholeAndIsAlwaysOfTypeUnit) {
  Unit u = MakeUnit("u1", "Plant one");
  u.Equipment.Type = "gpio";
  // Taken before the save, since comparing u with itself afterwards could not show a change made
  // by SaveUnit.
  const Unit caller_copy = u;
  ASSERT_THAT(ctx->SaveUnit(u), IsOk());
  EXPECT_EQ(u, caller_copy) << "the caller's record is left as it was";

  auto docs = raw.Find(db, "equipments");
  ASSERT_EQ(docs.size(), 1u);
  // SaveUnit stores the type "unit" whatever the caller set, here "gpio", and does so without
  // touching the caller's record.
  EXPECT_EQ(ValueJson(docs[0], "type"), "\"unit\"");
  EXPECT_EQ(TypeOf(docs[0], "installation_date"), BSON_TYPE_DATE_TIME);

  auto [found, err] = ctx->FindUnitById("u1");
  ASSERT_THAT(err, IsOk());
  Unit expected = caller_copy;
  // The type is the one field that may differ from what the caller passed in.
  expected.Equipment.Type = "unit";
  EXPECT_EQ(found, expected);
}

TEST_F(UnitStoreTest, SavingTheSameUnitTwiceReplacesIt) {
  ASSERT_THAT(ctx->SaveUnit(MakeUnit("u1", "first name")), IsOk());
  // The sink starts after the first save, so the counts of one info line and two debug lines
  // belong to the second save alone.
  CaptureSink sink;
  Unit again = MakeUnit("u1", "second name");
  ASSERT_THAT(ctx->SaveUnit(again), IsOk());
  auto infos = sink.Messages(Level::Info);
  ASSERT_EQ(infos.size(), 1u);
  // Searching backwards from position 0 can only match at the start, so this is a test for a
  // prefix. The rest of the line is left open.
  EXPECT_EQ(infos[0].rfind("save unit result:&{1 1 0", 0), 0u) << infos[0];
  auto debugs = sink.Messages(Level::Debug);
  ASSERT_EQ(debugs.size(), 2u);
  EXPECT_EQ(debugs[0].rfind("Save Unit:{", 0), 0u) << debugs[0];
  EXPECT_EQ(debugs[1].rfind("save one unit:{", 0), 0u) << debugs[1];

  EXPECT_EQ(raw.Count(db, "equipments"), 1);
  EXPECT_EQ(ctx->FindUnitById("u1").first.Equipment.Name, "second name");
}

TEST_F(UnitStoreTest, IncompleteUnitIsRefusedAndNothingIsWritten) {
  struct Case {
    const char* id;
    const char* name;
    const char* why;
  };
  // The name is checked before the id: with both empty, the log gives the missing name as the
  // reason. The returned error is the same for all three rows, so only the info line tells them
  // apart.
  for (const Case& c : {Case{"u1", "", "The unit miss the name"},
                        Case{"", "Plant", "The unit miss the id"},
                        Case{"", "", "The unit miss the name"}}) {
    // A fresh sink for each row keeps a reason logged for an earlier row from satisfying a later
    // one.
    CaptureSink sink;
    auto err = ctx->SaveUnit(MakeUnit(c.id, c.name));
    EXPECT_EQ(err.message(), "the unit data is not complete") << c.why;
    EXPECT_TRUE(sink.Has(Level::Info, c.why));
    EXPECT_TRUE(sink.Has(Level::Error, "the unit data is not complete"));
    EXPECT_FALSE(sink.AnyContains("save unit result:")) << "no request was made";
  }
  EXPECT_EQ(raw.Count(db, "equipments"), 0);
}

TEST_F(UnitStoreTest, FindMissAnswersAnEmptyUnitTheNoDocumentErrorAndThreeLines) {
  // With another unit in the collection, the miss is due to the id and not to an empty collection.
  ASSERT_THAT(ctx->SaveUnit(MakeUnit("u1", "Plant")), IsOk());
  CaptureSink sink;
  auto [unit, err] = ctx->FindUnitById("nope");
  EXPECT_EQ(err, lib_util::ErrNoDocuments());
  EXPECT_EQ(unit, Unit{});

  // The expected text comes from the same formatter as the log, so the test does not have to spell
  // out every field of an empty unit.
  const std::string empty_text = lib_util::log::ValueText(Unit{});
  EXPECT_EQ(sink.Messages(Level::Warn), std::vector<std::string>{err.message()});
  EXPECT_EQ(sink.Messages(Level::Info),
            std::vector<std::string>{"err when finding unit by id:" + empty_text});
  EXPECT_EQ(sink.Messages(Level::Debug), std::vector<std::string>{"Find unit by id:" + empty_text});
}

TEST_F(UnitStoreTest, UnreadableUnitAnswersTheReadingError) {
  // The id is added ahead of tank_volume, whose text cannot be read as a number. That order is
  // what lets the id reach the answer before reading stops.
  raw.Insert(db,
             "equipments",
             BsonDoc()
                 .Text("name", "Plant")
                 .Text("type", "unit")
                 .Text("id", "u1")
                 .Text("tank_volume", "big"));
  auto [unit, err] = ctx->FindUnitById("u1");
  EXPECT_THAT(err, Not(IsOk()));
  // A damaged record must not look like a missing one, or a caller could take the unit for absent.
  EXPECT_NE(err, lib_util::ErrNoDocuments());
  EXPECT_EQ(unit.Equipment.Id, "u1") << "fields read before the bad key stay";
}

TEST_F(UnitStoreTest, ListAndDelete) {
  auto [none, err0] = ctx->ListUnits();
  EXPECT_THAT(err0, IsOk());
  EXPECT_TRUE(none.empty());

  for (const char* id : {"u1", "u2", "u3"}) ASSERT_THAT(ctx->SaveUnit(MakeUnit(id, "P")), IsOk());
  auto [all, err] = ctx->ListUnits();
  ASSERT_THAT(err, IsOk());
  EXPECT_EQ(UnitIds(all), (std::set<std::string>{"u1", "u2", "u3"}));

  // Deleting an id that does not exist counts as success, so a delete can be repeated.
  EXPECT_THAT(ctx->DeleteUnit("missing"), IsOk());
  EXPECT_THAT(ctx->DeleteUnit("u2"), IsOk());
  EXPECT_EQ(UnitIds(ctx->ListUnits().first), (std::set<std::string>{"u1", "u3"}));
}

TEST_F(UnitStoreTest, ListWithAnUnreadableUnitAnswersNothingAndTheError) {
  ASSERT_THAT(ctx->SaveUnit(MakeUnit("u1", "P")), IsOk());
  // The text in fluid_charge makes this record unreadable. It has no type key, yet ListUnits still
  // reads it, and one such record makes the whole list fail: the good unit u1 is not returned
  // either.
  raw.Insert(db,
             "equipments",
             BsonDoc()
                 .Text("id", "bad")
                 .Text("name", "P")
                 .Int32("hp_consign", 1)
                 .Text("fluid_charge", "lots"));
  CaptureSink sink;
  auto [units, err] = ctx->ListUnits();
  EXPECT_THAT(err, Not(IsOk()));
  EXPECT_TRUE(units.empty());
  EXPECT_EQ(sink.Messages(Level::Warn), std::vector<std::string>{err.message()});
}

using data_save_test::Gauge;

// Uses a context of its own instead of the store fixture, because no database may answer here.
TEST(UnitGaugeUnreachableTest, FailuresAreAnsweredNotFatal) {
  // Creating the pool succeeds with no server behind it, since the driver connects only when an
  // operation needs it. Each call below then fails after a server-selection wait of about 200
  // milliseconds.
  auto [pool, perr] =
      mongo::ClientPool::Create("mongodb://127.0.0.77:27017", std::chrono::milliseconds(200));
  ASSERT_THAT(perr, IsOk());
  mongoCtx ctx("unreachable", pool);
  CaptureSink sink;
  auto [units, err] = ctx.ListUnits();
  EXPECT_TRUE(lib_util::IsUnreachable(err)) << err.message();
  EXPECT_TRUE(units.empty());
  auto [gauges, gerr] = ctx.GetGaugeList();
  EXPECT_TRUE(lib_util::IsUnreachable(gerr)) << gerr.message();
  EXPECT_TRUE(sink.Has(Level::Error, gerr.message()));

  // The unit has an id and a name, so it passes the completeness check and the error really comes
  // from the server.
  Unit u = MakeUnit("u1", "P");
  EXPECT_TRUE(lib_util::IsUnreachable(ctx.SaveUnit(u)));
  // The result line is written even when the save failed.
  EXPECT_TRUE(sink.Has(Level::Info, "save unit result:"));
  auto save_err = ctx.SaveGaugeCalibration(Gauge("g1", 1, 2));
  EXPECT_TRUE(lib_util::IsUnreachable(save_err));
  EXPECT_TRUE(sink.AnyContains("with error:" + save_err.message()));
}

}  // namespace
}  // namespace data_save_test
