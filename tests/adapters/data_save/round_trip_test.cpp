// Export and import together on a real server, and against an independent
// reader and writer (Debian's python3 with bson.json_util):
// - the seven collections seeded through the stores with awkward values are
//   exported, moved onto the key under the import names and imported into a
//   fresh database, where every record reads back equal;
// - every exported line reads, in python, as the document pymongo fetches;
// - a file python wrote imports as python meant it, and its unit reads
//   through the stores.
#include <gtest/gtest.h>

#include <cstdio>

#include "adapters/data_save/exportDataMongo.h"
#include "adapters/data_save/importDataMongo.h"
#include "lib_util/log/capture_sink.h"
#include "support/clock.h"
#include "support/error_matchers.h"
#include "support/process.h"
#include "transfer_fixture.h"

using test_support::IsOk;

namespace data_save_test {

using data_save::DataImport;
using data_save::ImportTable;
using data_save::TablesDb;

namespace {

using lib_util::Error;
using lib_util::Instant;
using test_support::BsonDoc;

const std::string kAwkward = "caf\xc3\xa9 \"quoted\" back\\slash \x01 end";
using test_support::kTestTime;
constexpr int64_t kYear10000 = 253402300800000;
const std::string kSerial = "SN-42";

const std::string kInterop = std::string(CTL_SOURCE_DIR) + "/tests/adapters/data_save/interop.py";

// Runs the python helper; fails the test with its complaints.
void Interop(const std::vector<std::string>& args) {
  auto r = test_support::RunProcess("/usr/bin/python3", [&] {
    std::vector<std::string> all = {kInterop};
    all.insert(all.end(), args.begin(), args.end());
    return all;
  }());
  EXPECT_EQ(r.exit_status, 0) << testing::PrintToString(args) << "\n" << r.err << r.out;
}

entities::ControllerConfig Controller() {
  entities::ControllerConfig c;
  c.Device.SerialNumber = kSerial;
  c.Device.Name = kAwkward;
  c.CustomerName = kAwkward;
  c.TimeZone = "Europe/Paris";
  c.ExternalTempCorrection = 12.0;
  c.LastInteraction = kTestTime;  // InstallationDate stays the zero instant
  c.Level = -3;
  return c;  // AllowedPhoneNumbers: a list never filled, stored as null
}

std::vector<entities::Unit> Units() {
  entities::Unit a;
  a.Equipment.Id = "u1";
  a.Equipment.Name = kAwkward;
  a.LowLevelDelay = 30;
  a.TankVolume = 12.0;
  a.InstallationDate = kTestTime;
  a.UnitFlagsAndAlarms.LastErrorType = 5000000000;
  entities::Unit b;
  b.Equipment.Id = "u2";
  b.Equipment.Name = "second";
  b.UnitFlagsAndAlarms.Progression = -6000000000;
  b.Engines = lib_util::record::List<entities::Engine>::Empty();
  entities::Engine e;
  e.Id = "e1";
  e.Stage = 2;
  a.Engines.push_back(e);
  return {a, b};
}

void Seed(apis::GlobalPersistence& p, test_support::RawMongo& raw, const std::string& db) {
  ASSERT_THAT(p.SaveController(Controller()), IsOk());
  for (const auto& u : Units()) ASSERT_THAT(p.SaveUnit(u), IsOk());

  entities::ModuleMeasure m;
  m.Device.Id = "m1";
  m.Device.MacAddress = "aa:bb";
  m.GaugeOffset.Offset0kg = 12.0;
  m.GaugeOffset.Offset2kg = 0.5;
  m.StrainGaugeId = kAwkward;
  ASSERT_THAT(p.SaveMeasure(m), IsOk());
  entities::ModuleGPIO g;
  g.Device.Id = "g1";
  g.Device.MacAddress = "cc:dd";
  ASSERT_THAT(p.SaveGpio(g), IsOk());

  entities::Event ev;
  ev.Id = "e1";
  ev.Code = 3;
  ev.Message = kAwkward;
  ev.DateTime = kTestTime;
  ev.ExtraInfo.UserId = 7000000000;  // the other sub-documents stay empty
  ASSERT_THAT(p.SaveEvent(ev), IsOk());
  BsonDoc far;
  far.Text("id", "far").Int32("code", 1).Time("date_time", kTestTime);
  bson_append_date_time(far.get(), "far_future", -1, kYear10000);
  raw.Insert(db, "events", far);

  entities::AverageOutputDataUnit avg;
  avg.BaseOutputData.Id = "a1";
  avg.BaseOutputData.UnitId = "u1";
  avg.BaseOutputData.DateTime = kTestTime;
  avg.BaseOutputData.TankWeight = 12.0;
  avg.NumberSamples = 30;
  ASSERT_THAT(p.SaveAverageOutputDataUnit(avg), IsOk());
  entities::OutputDataUnit out;
  out.BaseOutputData.Id = "o1";
  out.BaseOutputData.UnitId = "u1";
  out.BaseOutputData.DateTime = kTestTime;
  out.LowLevelDelay = 30;
  out.GazinLiquidPercent = 9000000000;
  entities::EnergyMeasure energy;
  energy.EngineId = "e1";
  energy.Power = 12.0;
  energy.Phases = lib_util::record::List<entities::Phase>::Empty();
  out.BaseOutputData.Energy.push_back(energy);
  ASSERT_THAT(p.SaveOutputDataUnit(out), IsOk());

  entities::GaugeCalibre gc;
  gc.ID = "gc1";
  gc.Offset.Offset0kg = 12.0;
  gc.Offset.Offset2kg = -0.25;
  gc.LastUpdateDate = kTestTime;
  ASSERT_THAT(p.SaveGaugeCalibration(gc), IsOk());
}

class RoundTripTest : public TransferTest {};

TEST_F(RoundTripTest, AnExportImportedIntoAFreshDatabaseReadsBackEqual) {
  Seed(*ctx, raw, db);
  ASSERT_FALSE(HasFailure());
  system->OnExecuteMv([&](const std::vector<std::string>& names) {
    for (const auto& n : names) {
      if (std::rename((n + ".json").c_str(), KeyFile(kSerial, n).c_str()) != 0) {
        return Error("cannot move " + n);
      }
    }
    return Error();
  });

  ASSERT_THAT(ctx->ExportConfig(*system), IsOk());

  // The independent reader: every line is the document pymongo fetches.
  for (const auto& name : TablesDb()) {
    std::vector<std::string> args = {"check-export", "127.0.0.1", db, name, KeyFile(kSerial, name)};
    if (name == "events") args.push_back("far_future=" + std::to_string(kYear10000));
    Interop(args);
  }

  std::string db2;
  auto fresh = OtherDatabase(db2);
  EXPECT_TRUE(DataImport(*fresh, TablesDb(), kSerial).empty());

  for (const auto& name : TablesDb()) {
    auto before = raw.Find(db, name);
    auto after = raw.Find(db2, name);
    ASSERT_EQ(before.size(), after.size()) << name;
    ASSERT_FALSE(before.empty()) << name;
    for (size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(after[i].Json(), before[i].Json()) << name << " (\"_id\" and every key kept)";
    }
  }
  auto far = raw.Find(db2, "events", BsonDoc().Text("id", "far"));
  ASSERT_EQ(far.size(), 1u);
  bson_iter_t it;
  ASSERT_TRUE(bson_iter_init_find(&it, far[0].view(), "far_future"));
  ASSERT_EQ(bson_iter_type(&it), BSON_TYPE_DATE_TIME);
  EXPECT_EQ(bson_iter_date_time(&it), kYear10000);

  // Through the stores.
  EXPECT_EQ(fresh->GetController(), ctx->GetController());
  EXPECT_EQ(fresh->GetController().first.Device.SerialNumber, kSerial);
  EXPECT_EQ(fresh->ListUnits(), ctx->ListUnits());
  auto [units, unitsErr] = fresh->ListUnits();
  ASSERT_THAT(unitsErr, IsOk());
  ASSERT_EQ(units.size(), 2u);
  // The order of a find without sort is the server's (the test server's is
  // not the insertion order): the unit is found by its identifier.
  const entities::Unit& u1 = units[0].Equipment.Id == "u1" ? units[0] : units[1];
  ASSERT_EQ(u1.Equipment.Id, "u1");
  EXPECT_EQ(u1.LowLevelDelay, 30u);
  EXPECT_EQ(u1.UnitFlagsAndAlarms.LastErrorType, 5000000000);
  EXPECT_EQ(u1.Equipment.Name, kAwkward);
  EXPECT_EQ(fresh->ListDevices(), ctx->ListDevices());
  EXPECT_EQ(fresh->ListEvents(), ctx->ListEvents());
  EXPECT_EQ(fresh->GetGaugeList(), ctx->GetGaugeList());
  EXPECT_EQ(fresh->GetOutputDataUnitById("o1"), ctx->GetOutputDataUnitById("o1"));
  EXPECT_EQ(fresh->GetOutputDataUnitById("o1").first.GazinLiquidPercent, 9000000000u);
  EXPECT_EQ(fresh->GetAverageOutputDataUnitById("a1"), ctx->GetAverageOutputDataUnitById("a1"));
}

TEST_F(RoundTripTest, AFileAnIndependentWriterMadeImportsAsItMeantIt) {
  const std::string file = KeyFile("PY", "equipments");
  Interop({"write", file});
  lib_util::log::CaptureSink sink;

  ASSERT_THAT(ImportTable(*ctx, "equipments", "PY"), IsOk());

  EXPECT_TRUE(
      sink.Has(lib_util::log::Level::Info, "Imported 4 document(s) successfully, 0 failed."));
  Interop({"verify-written", "127.0.0.1", db, "equipments"});
  auto [unit, err] = ctx->FindUnitById("py-unit");
  ASSERT_THAT(err, IsOk());
  EXPECT_EQ(unit.Equipment.Name, "Python unit");
  EXPECT_EQ(unit.LowLevelDelay, 30u);
  EXPECT_EQ(unit.TankVolume, 12.0);
  EXPECT_EQ(unit.UnitFlagsAndAlarms.LastErrorType, 6000000000);
  EXPECT_EQ(unit.InstallationDate, kTestTime);
  ASSERT_EQ(unit.Engines.size(), 1u);
  EXPECT_EQ(unit.Engines[0].Stage, 2);
  auto [units, listErr] = ctx->ListUnits();
  EXPECT_THAT(listErr, IsOk());
  EXPECT_EQ(units.size(), 4u);
}

}  // namespace
}  // namespace data_save_test
