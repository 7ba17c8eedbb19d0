// The worker of the collection export/import benchmark (transfer_bench.py):
// one step per run, so that the driver measures each step's CPU time and peak
// memory on a process of its own.
//
//   transfer_bench gen N BSON_FILE                 N measurement documents, as stored, to a file
//   transfer_bench tojson BSON_FILE FILE           the lines an export of them writes, no server
//   transfer_bench raw-import URI DB COLL BSON_FILE  inserts the file's documents as they are
//   transfer_bench raw-export URI DB COLL BATCH    drains a find cursor, converting nothing
//   transfer_bench export URI DB COLL FILE BATCH   the export facility, collection to file
//   transfer_bench import URI DB COLL FILE         the import facility, file to collection
//
// Each prints "<documents> <seconds>" on standard output (import: "<inserted>
// <failed> <seconds>", also when it ends with an error) and exits 0, or
// prints the error and exits 1.
// raw-import sends the batches the import facility sends: unordered, at most
// 1000 documents and 8 MiB (or one larger document). BATCH is the number of
// documents per reply asked of the server (0: the server's default).
#include <bson/bson.h>

#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adapters/data_save/collection_transfer/exporter.h"
#include "adapters/data_save/collection_transfer/importer.h"
#include "adapters/data_save/mongo/bulk_write.h"
#include "adapters/data_save/mongo/client.h"
#include "entities/output_data.h"
#include "lib_util/record/record.h"

namespace {

using data_save::transfer::kImportBatchBytes;
using data_save::transfer::kImportBatchDocuments;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "transfer_bench: %s\n", what.c_str());
  return 1;
}

// Deterministic values: measured ones with two decimals, computed ones with
// all their digits, as the box's producers write them.
struct Values {
  uint64_t state = 0x9E3779B97F4A7C15ull;
  double Unit() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  }
  double Measured(double lo, double hi) {
    return std::round((lo + Unit() * (hi - lo)) * 100) / 100;
  }
  double Computed(double lo, double hi) { return lo + Unit() * (hi - lo); }
};

// One acquisition a minute of a three-phase metered unit with one compressor.
entities::OutputDataUnit Measurement(int64_t i, Values& v) {
  entities::OutputDataUnit m;
  auto& b = m.BaseOutputData;
  b.DateTime = lib_util::Instant::FromUnixMillis(1704067200000 + i * 60000);
  b.Id = "m-" + std::to_string(i);
  b.UnitId = "unit-" + std::to_string(i % 4);
  b.TankWeight = v.Measured(20, 80);
  b.AverageReference = v.Measured(40, 60);
  b.InputTemp = v.Measured(-30, 10);
  b.OutputTemp = v.Measured(-30, 10);
  b.SuctionTemp = v.Measured(-35, 0);
  b.ExternalTemp = v.Measured(-10, 35);
  b.DischargeTemp = v.Measured(50, 110);
  b.Lp = v.Measured(0.5, 4);
  b.Hp = v.Measured(8, 25);
  b.HpGas = v.Measured(8, 25);
  b.HpTemp = v.Measured(20, 50);
  b.LpTemp = v.Measured(-40, -5);
  b.DischargeTempIsentropic = v.Computed(40, 100);
  b.CalculatedCondenserRate = v.Computed(0, 1);
  b.Flag = i % 7 == 0;
  b.LowLevelLimit = 15;
  entities::EnergyMeasure e;
  e.EngineId = "compressor-1";
  e.Power = v.Measured(2, 12);
  e.Energy = v.Measured(1000, 90000);
  e.Intensity = v.Measured(3, 25);
  for (int p = 0; p < 3; ++p) {
    entities::Phase ph;
    ph.PowerActive = v.Measured(0.5, 4);
    ph.PowerReactive = v.Measured(0.1, 2);
    ph.Intensity = v.Measured(1, 9);
    ph.Voltage = v.Measured(225, 240);
    ph.CosPhis = v.Computed(0.7, 1);
    ph.Frequency = v.Measured(49.9, 50.1);
    ph.PowerFactor = v.Computed(0.7, 1);
    ph.EnergyActive = v.Measured(300, 30000);
    ph.EnergyReactivePositive = v.Measured(10, 3000);
    ph.EnergyReactiveNegative = v.Measured(1, 300);
    e.Phases.push_back(ph);
  }
  e.Cop = v.Computed(1.5, 4.5);
  b.Energy.push_back(e);
  m.TankWeightGross = b.TankWeight + 35;
  m.CompressorCumulativePower = v.Measured(1000, 90000);
  m.HpGasTemp = v.Measured(20, 50);
  m.CompressorState = i % 3 != 0;
  m.LowLevelDelay = 300;
  m.LiquidHeightMm = v.Measured(100, 900);
  m.Description = "Chambre froide n\xc3\xa9gative";
  m.Reference = "CF-" + std::to_string(i % 4);
  m.Defrost = i % 50 == 0;
  m.UnwatchedWeight = v.Measured(0, 5);
  m.AverageHeight = v.Measured(100, 900);
  m.LowHeight = v.Measured(50, 150);
  m.Density = v.Computed(1.0, 1.3);
  m.TotalCop = v.Computed(1.5, 4.5);
  m.TotalPower = v.Measured(2, 12);
  m.GazinLiquidPercent = static_cast<uint64_t>(i % 20);
  return m;
}

int Generate(int64_t n, const char* path) {
  std::FILE* out = std::fopen(path, "wb");
  if (!out) return Fail(std::string("cannot write ") + path);
  Values v;
  auto t0 = Clock::now();
  for (int64_t i = 0; i < n; ++i) {
    data_save::mongo::BsonDoc doc;
    bson_oid_t oid;
    bson_oid_init(&oid, nullptr);
    bson_append_oid(doc.get(), "_id", 3, &oid);
    auto err = lib_util::record::ToBson(Measurement(i, v), doc.get());
    if (err) return Fail(err.message());
    std::fwrite(bson_get_data(doc.view()), 1, doc.view()->len, out);
  }
  if (std::fclose(out) != 0) return Fail(std::string("cannot write ") + path);
  std::printf("%" PRId64 " %.3f\n", n, SecondsSince(t0));
  return 0;
}

// A reader of the documents of a BSON file, closed on destruction.
using Reader = std::unique_ptr<bson_reader_t, void (*)(bson_reader_t*)>;
Reader OpenReader(const char* path, bson_error_t* err) {
  return Reader(bson_reader_new_from_file(path, err), bson_reader_destroy);
}

// Writes the lines of an export of the documents of a BSON file, without a
// server (an import's input when the server cannot answer a find that large).
int ToJson(const char* bson_path, const char* path) {
  bson_error_t berr;
  Reader reader = OpenReader(bson_path, &berr);
  if (!reader) return Fail(berr.message);
  std::FILE* out = std::fopen(path, "w");
  if (!out) return Fail(std::string("cannot write ") + path);
  auto t0 = Clock::now();
  int64_t count = 0;
  bool eof = false;
  std::string line;
  while (const bson_t* doc = bson_reader_read(reader.get(), &eof)) {
    line.clear();
    if (auto err = data_save::transfer::AppendExportLine(doc, ++count, line)) {
      return Fail(err.message());
    }
    std::fwrite(line.data(), 1, line.size(), out);
  }
  if (std::fclose(out) != 0) return Fail(std::string("cannot write ") + path);
  std::printf("%" PRId64 " %.3f\n", count, SecondsSince(t0));
  return 0;
}

// A client of its own, with the facility's server budget.
std::shared_ptr<data_save::mongo::ClientPool> Pool(const char* uri) {
  auto [pool, err] = data_save::mongo::ClientPool::Create(uri, std::chrono::milliseconds(5000));
  if (err) std::exit(Fail("bad server address: " + err.message()));
  return pool;
}

int RawImport(const char* uri, const char* db, const char* coll_name, const char* path) {
  auto pool = Pool(uri);
  auto entry = pool->Acquire();
  auto coll = entry.GetCollection(db, coll_name);
  bson_error_t berr;
  Reader reader = OpenReader(path, &berr);
  if (!reader) return Fail(berr.message);
  auto t0 = Clock::now();
  int64_t count = 0;
  size_t bytes = 0;
  std::optional<data_save::mongo::BulkWrite> bulk;
  auto send = [&]() -> lib_util::Error {
    if (!bulk) return {};
    auto err = bulk->Execute().second;
    bulk.reset();
    bytes = 0;
    return err;
  };
  bool eof = false;
  while (const bson_t* doc = bson_reader_read(reader.get(), &eof)) {
    // A batch is sent before a document would take it past its bytes.
    if (bulk && bytes + doc->len > kImportBatchBytes) {
      if (auto err = send()) return Fail(err.message());
    }
    if (!bulk) bulk.emplace(coll, /*ordered=*/false);
    if (auto err = bulk->InsertOne(doc, /*validate=*/false)) return Fail(err.message());
    ++count;
    bytes += doc->len;
    bool full =
        bulk->size() >= static_cast<size_t>(kImportBatchDocuments) || bytes >= kImportBatchBytes;
    if (full) {
      if (auto err = send()) return Fail(err.message());
    }
  }
  if (!eof) return Fail(std::string("malformed BSON in ") + path);
  if (auto err = send()) return Fail(err.message());
  std::printf("%" PRId64 " %.3f\n", count, SecondsSince(t0));
  return 0;
}

int RawExport(const char* uri, const char* db, const char* coll_name, int32_t batch) {
  auto pool = Pool(uri);
  auto entry = pool->Acquire();
  auto coll = entry.GetCollection(db, coll_name);
  data_save::mongo::BsonDoc all, opts;
  if (batch > 0) opts.Int32("batchSize", batch);
  auto t0 = Clock::now();
  data_save::mongo::Cursor cursor = coll.Find(all, opts);
  int64_t count = 0;
  while (cursor.Next()) ++count;
  if (auto err = cursor.Err()) return Fail(err.message());
  std::printf("%" PRId64 " %.3f\n", count, SecondsSince(t0));
  return 0;
}

int Export(const char* uri, const char* db, const char* coll, const char* path, int32_t batch) {
  auto t0 = Clock::now();
  auto [exporter, setup] = data_save::transfer::Exporter::Create({coll, db, path, batch}, uri);
  if (setup) return Fail(setup.message + ": " + setup.err.message());
  std::FILE* out = std::fopen(path, "w");
  if (!out) return Fail(std::string("cannot write ") + path);
  auto [count, err] = exporter->Export(out);
  if (std::fclose(out) != 0 && !err) return Fail(std::string("cannot write ") + path);
  if (err) return Fail(err.message());
  std::printf("%" PRId64 " %.3f\n", count, SecondsSince(t0));
  return 0;
}

int Import(const char* uri, const char* db, const char* coll, const char* path) {
  auto t0 = Clock::now();
  auto [importer, setup] = data_save::transfer::Importer::Create({coll, db, path}, uri);
  if (setup) return Fail(setup.message + ": " + setup.err.message());
  auto [inserted, failed, err] = importer->ImportDocuments();
  std::printf("%" PRId64 " %" PRId64 " %.3f\n", inserted, failed, SecondsSince(t0));
  if (err) return Fail(err.message());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  data_save::mongo::InitDriver();
  if (a.size() == 3 && a[0] == "gen") return Generate(std::atoll(argv[2]), argv[3]);
  if (a.size() == 3 && a[0] == "tojson") return ToJson(argv[2], argv[3]);
  if (a.size() == 5 && a[0] == "raw-import") return RawImport(argv[2], argv[3], argv[4], argv[5]);
  if (a.size() == 5 && a[0] == "raw-export") {
    return RawExport(argv[2], argv[3], argv[4], std::atoi(argv[5]));
  }
  if (a.size() == 6 && a[0] == "export") {
    return Export(argv[2], argv[3], argv[4], argv[5], std::atoi(argv[6]));
  }
  if (a.size() == 5 && a[0] == "import") return Import(argv[2], argv[3], argv[4], argv[5]);
  std::fprintf(stderr,
               "usage: transfer_bench gen N BSON_FILE | tojson BSON_FILE FILE |\n"
               "       raw-import URI DB COLL BSON_FILE |\n"
               "       raw-export URI DB COLL BATCH | export URI DB COLL FILE BATCH |\n"
               "       import URI DB COLL FILE\n");
  return 2;
}
