// Micro-benchmark of the record engine (Google Benchmark): encoding and
// decoding of OutputDataUnit, Unit, ControllerConfig and a measure card, in
// their BSON and JSON forms, and a device read through the generic map as the
// device store reads it; beside libbson building and iterating the same
// documents by hand, the least any codec can cost.
//
//   build/bench/codec_bench [--benchmark_filter=Output] [--benchmark_min_time=0.2]
//
// Names: <Form><Operation>/<record>; "Libbson*" rows are the reference.
// bytes_per_second is the document's BSON size over the time of one operation.
#include <benchmark/benchmark.h>
#include <bson/bson.h>

#include <nlohmann/json.hpp>
#include <string>

#include "entities/idevice.h"
#include "lib_util/record/any.h"
#include "lib_util/record/record.h"
#include "sample_records.h"
#include "uses_cases/device_conversions.h"

namespace {

namespace rec = lib_util::record;
using bench::Instant;

// One fixed instant for the samples, so repeated runs encode the same dates and their rows stay
// comparable.
const Instant kAt = Instant::FromUnixMillis(1704067200000);

// Declared without a body: a benchmark can be instantiated just for the records specialized below.
// Another record type needs its own Sample first, or the build fails.
template <class R>
R Sample();
template <>
entities::OutputDataUnit Sample() {
  // A new Values starts from the same state, so repeated calls give an equal record. Index 7
  // matters: 7 % 7 == 0 sets Flag, and 7 % 20 == 7 makes GazinLiquidPercent non-zero, so a field
  // that BuildOutputByHand omits at zero is present here.
  bench::Values v;
  return bench::Measurement(7, kAt, "unit-1", v);
}
template <>
entities::Unit Sample() {
  return bench::SiteUnit(3, kAt);
}
template <>
entities::ControllerConfig Sample() {
  return bench::Controller(kAt);
}
template <>
entities::ModuleMeasure Sample() {
  return bench::MeasureCard(4, kAt);
}

// The record's document, owned.
struct Doc {
  // libbson keeps a small document inside the bson_t and moves it to the heap as it grows. The
  // struct must therefore be destroyed once and not copied, hence the deleted copy operations.
  bson_t b;
  Doc() { bson_init(&b); }
  ~Doc() { bson_destroy(&b); }
  Doc(const Doc&) = delete;
  Doc& operator=(const Doc&) = delete;
};

template <class R>
void Encoded(const R& r, Doc& doc) {
  // ToBson appends to what the document already holds, so callers pass a new Doc. An error ends
  // the process, since sizes or timings taken from a partial document would mean nothing.
  if (auto err = rec::ToBson(r, &doc.b)) std::abort();
}

// The record is encoded once before the loop just to learn its size. The loop then makes and
// destroys a Doc per iteration, so growing and releasing the buffer is part of the time, as it is
// in LibbsonBuild.
template <class R>
void BsonEncode(benchmark::State& st) {
  const R r = Sample<R>();
  Doc sized;
  Encoded(r, sized);
  for (auto _ : st) {
    Doc doc;
    auto err = rec::ToBson(r, &doc.b);
    benchmark::DoNotOptimize(err);
    benchmark::DoNotOptimize(doc.b.len);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * sized.b.len);
}

template <class R>
void BsonDecode(benchmark::State& st) {
  Doc doc;
  Encoded(Sample<R>(), doc);
  // Kept across iterations: from the second one on, the decode writes into a record that is
  // already filled, not into a default one.
  R out;
  for (auto _ : st) {
    auto err = rec::FromBson(&doc.b, out);
    benchmark::DoNotOptimize(err);
    benchmark::DoNotOptimize(out);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * doc.b.len);
}

template <class R>
void JsonEncode(benchmark::State& st) {
  const R r = Sample<R>();
  // The tree is built and also destroyed within an iteration. No byte count is set, so the JSON
  // rows report no bytes_per_second.
  for (auto _ : st) {
    auto j = rec::ToJson(r);
    benchmark::DoNotOptimize(j);
  }
}

// The JSON form as text, as it is sent or logged.
template <class R>
void JsonText(benchmark::State& st) {
  const R r = Sample<R>();
  for (auto _ : st) {
    // The text is made from a new tree each time, so this row contains the work of JsonEncode; the
    // difference between the two is the cost of writing the text.
    std::string text = rec::JsonText(rec::ToJson(r));
    benchmark::DoNotOptimize(text);
  }
}

template <class R>
void JsonDecode(benchmark::State& st) {
  // The input is a ready tree built outside the loop, so parsing text is not part of this row.
  const nlohmann::ordered_json j = rec::ToJson(Sample<R>());
  R out;
  for (auto _ : st) {
    auto err = rec::FromJson(j, out);
    benchmark::DoNotOptimize(err);
    benchmark::DoNotOptimize(out);
  }
}

// A device document read as the generic map and typed by the device
// conversions: what ListDevices does per document.
void DeviceMapDecode(benchmark::State& st) {
  Doc doc;
  Encoded(Sample<entities::ModuleMeasure>(), doc);
  for (auto _ : st) {
    // Made anew per iteration because it is moved into the Any below. The document passes through
    // three forms: generic map, JSON tree, then the typed record inside the IDevice.
    rec::Any::Document map;
    auto err = rec::DocumentFromBson(&doc.b, map);
    benchmark::DoNotOptimize(err);
    entities::IDevice dev = uses_cases::CreateFromMap(rec::AnyToJson(rec::Any(std::move(map))));
    benchmark::DoNotOptimize(dev);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * doc.b.len);
}

// The generic map of a device written back as a document.
void DeviceMapEncode(benchmark::State& st) {
  Doc src;
  Encoded(Sample<entities::ModuleMeasure>(), src);
  rec::Any::Document map;
  // The map is decoded once, untimed. A true result here means an error, and a partial map would
  // make the loop time a shorter document than the one whose size is reported.
  if (rec::DocumentFromBson(&src.b, map)) std::abort();
  for (auto _ : st) {
    Doc doc;
    // An Any holding a document writes its members at the outer level.
    for (const auto& [key, value] : map) {
      auto err = rec::AppendAny(&doc.b, key, value);
      benchmark::DoNotOptimize(err);
    }
    benchmark::DoNotOptimize(doc.b.len);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * src.b.len);
}

// ---------------------------------------------------------------- libbson by hand

// Appends every element of `src` to `dst` with the typed appender of its
// type: building the same document by hand, element by element.
void Rebuild(const bson_t* src, bson_t* dst) {
  // Elements are appended in source order, so the copy keeps the key order. `dst` must already be
  // initialised; for nested values it is a child that the caller has begun and will end.
  bson_iter_t it;
  if (!bson_iter_init(&it, src)) std::abort();
  while (bson_iter_next(&it)) {
    const char* key = bson_iter_key(&it);
    const int klen = static_cast<int>(bson_iter_key_len(&it));
    switch (bson_iter_type(&it)) {
      case BSON_TYPE_UTF8: {
        uint32_t len = 0;
        // The stored length is passed on to the appender, so the string is not measured again and
        // a zero byte inside it does not cut it short.
        const char* s = bson_iter_utf8(&it, &len);
        bson_append_utf8(dst, key, klen, s, static_cast<int>(len));
        break;
      }
      case BSON_TYPE_DOUBLE:
        bson_append_double(dst, key, klen, bson_iter_double(&it));
        break;
      case BSON_TYPE_INT32:
        bson_append_int32(dst, key, klen, bson_iter_int32(&it));
        break;
      case BSON_TYPE_INT64:
        bson_append_int64(dst, key, klen, bson_iter_int64(&it));
        break;
      case BSON_TYPE_BOOL:
        bson_append_bool(dst, key, klen, bson_iter_bool(&it));
        break;
      case BSON_TYPE_DATE_TIME:
        bson_append_date_time(dst, key, klen, bson_iter_date_time(&it));
        break;
      case BSON_TYPE_NULL:
        bson_append_null(dst, key, klen);
        break;
      case BSON_TYPE_DOCUMENT:
      case BSON_TYPE_ARRAY: {
        const bool array = bson_iter_type(&it) == BSON_TYPE_ARRAY;
        uint32_t len = 0;
        const uint8_t* data = nullptr;
        if (array) {
          bson_iter_array(&it, &len, &data);
        } else {
          bson_iter_document(&it, &len, &data);
        }
        bson_t inner, child;
        // A read-only view of the bytes inside `src`: nothing is copied, nothing has to be
        // destroyed, and it holds as long as `src` is unchanged.
        bson_init_static(&inner, data, len);
        if (array) {
          bson_append_array_begin(dst, key, klen, &child);
        } else {
          bson_append_document_begin(dst, key, klen, &child);
        }
        // BSON stores an array as a document with the keys "0", "1" and so on, so the same
        // recursion serves both and carries the index keys over. `dst` must not be appended to
        // until the child is ended.
        Rebuild(&inner, &child);
        bson_append_document_end(dst, &child);
        break;
      }
      default:
        // Types without a case above, such as an ObjectId, are copied generically from the
        // iterator, so no element is dropped.
        bson_append_iter(dst, key, klen, &it);
    }
  }
}

// Visits every element of `it`'s document and reads its value.
double Walk(bson_iter_t* it) {
  // The sum gives each read a visible result, which the caller passes to DoNotOptimize so that the
  // compiler cannot remove the walk. For {"a": 2} it is 1 for the key length plus 2 for the value,
  // 3 in all.
  double sum = 0;
  while (bson_iter_next(it)) {
    sum += bson_iter_key_len(it);
    switch (bson_iter_type(it)) {
      case BSON_TYPE_UTF8: {
        uint32_t len = 0;
        bson_iter_utf8(it, &len);
        sum += len;
        break;
      }
      case BSON_TYPE_DOUBLE:
        sum += bson_iter_double(it);
        break;
      case BSON_TYPE_INT32:
      case BSON_TYPE_INT64:
        sum += static_cast<double>(bson_iter_as_int64(it));
        break;
      case BSON_TYPE_BOOL:
        sum += bson_iter_bool(it);
        break;
      case BSON_TYPE_DATE_TIME:
        sum += static_cast<double>(bson_iter_date_time(it));
        break;
      case BSON_TYPE_DOCUMENT:
      case BSON_TYPE_ARRAY: {
        bson_iter_t child;
        // A child iterator descends into the nested value while `it` stays on the element, so the
        // outer loop continues with the next sibling.
        if (bson_iter_recurse(it, &child)) sum += Walk(&child);
        break;
      }
      default:
        break;
    }
  }
  return sum;
}

template <class R>
void LibbsonBuild(benchmark::State& st) {
  Doc src;
  Encoded(Sample<R>(), src);
  for (auto _ : st) {
    Doc doc;
    // Rebuild reads the source while it writes the copy, so this row includes an iteration of the
    // document; BuildOutputByHand reads the record instead.
    Rebuild(&src.b, &doc.b);
    benchmark::DoNotOptimize(doc.b.len);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * src.b.len);
}

template <class R>
void LibbsonIterate(benchmark::State& st) {
  Doc doc;
  Encoded(Sample<R>(), doc);
  for (auto _ : st) {
    bson_iter_t it;
    bson_iter_init(&it, &doc.b);
    benchmark::DoNotOptimize(Walk(&it));
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * doc.b.len);
}

// OutputDataUnit written field by field from the record, as one would with
// libbson alone: the same keys, element types and omissions as the engine.
void AppendBase(const entities::BaseOutputData& b, bson_t* d) {
  // The order of the appends is part of the result: LibbsonBuildByHandOutput compares the bytes
  // with the engine's, so a field moved here makes that check fail even with equal values.
  BSON_APPEND_DATE_TIME(d, "date_time", b.DateTime.UnixMillis());
  if (!b.Id.empty()) BSON_APPEND_UTF8(d, "id", b.Id.c_str());
  BSON_APPEND_UTF8(d, "unit_id", b.UnitId.c_str());
  // Leaves out a value of zero, while fields appended directly, such as flag and low_level_limit,
  // are written even when false or zero.
  auto opt = [d](const char* key, double v) {
    if (v != 0) BSON_APPEND_DOUBLE(d, key, v);
  };
  opt("tank_weight", b.TankWeight);
  opt("average_reference", b.AverageReference);
  opt("input_temp", b.InputTemp);
  opt("output_temp", b.OutputTemp);
  opt("suction_temp", b.SuctionTemp);
  opt("external_temp", b.ExternalTemp);
  opt("discharge_temp", b.DischargeTemp);
  opt("lp", b.Lp);
  opt("hp", b.Hp);
  opt("hp_gas", b.HpGas);
  opt("hp_temp", b.HpTemp);
  opt("lp_temp", b.LpTemp);
  opt("discharge_temp_isentropic", b.DischargeTempIsentropic);
  opt("calculated_condenser_rate", b.CalculatedCondenserRate);
  BSON_APPEND_BOOL(d, "flag", b.Flag);
  BSON_APPEND_DOUBLE(d, "low_level_limit", b.LowLevelLimit);
  bson_t energy, engine, phases, phase;
  BSON_APPEND_ARRAY_BEGIN(d, "energy", &energy);
  // Room for an array index as text: a uint32_t has at most 10 digits, plus the terminator.
  char buf[16];
  const char* idx;
  uint32_t i = 0;
  for (const auto& e : b.Energy) {
    // idx and buf are shared with the phase loop below. That works because the key is copied into
    // the document by the begin call, before the inner loop overwrites them.
    bson_uint32_to_string(i++, &idx, buf, sizeof buf);
    BSON_APPEND_DOCUMENT_BEGIN(&energy, idx, &engine);
    BSON_APPEND_UTF8(&engine, "engine_id", e.EngineId.c_str());
    BSON_APPEND_DOUBLE(&engine, "power", e.Power);
    BSON_APPEND_DOUBLE(&engine, "energy", e.Energy);
    BSON_APPEND_DOUBLE(&engine, "intensity", e.Intensity);
    BSON_APPEND_ARRAY_BEGIN(&engine, "phases", &phases);
    uint32_t j = 0;
    for (const auto& p : e.Phases) {
      bson_uint32_to_string(j++, &idx, buf, sizeof buf);
      BSON_APPEND_DOCUMENT_BEGIN(&phases, idx, &phase);
      BSON_APPEND_DOUBLE(&phase, "power_active", p.PowerActive);
      BSON_APPEND_DOUBLE(&phase, "power_reactive", p.PowerReactive);
      BSON_APPEND_DOUBLE(&phase, "intensity", p.Intensity);
      BSON_APPEND_DOUBLE(&phase, "voltage", p.Voltage);
      BSON_APPEND_DOUBLE(&phase, "cos_phis", p.CosPhis);
      BSON_APPEND_DOUBLE(&phase, "frequency", p.Frequency);
      BSON_APPEND_DOUBLE(&phase, "power_factor", p.PowerFactor);
      BSON_APPEND_DOUBLE(&phase, "energy_active", p.EnergyActive);
      BSON_APPEND_DOUBLE(&phase, "energy_reactive_positive", p.EnergyReactivePositive);
      BSON_APPEND_DOUBLE(&phase, "energy_reactive_negative", p.EnergyReactiveNegative);
      bson_append_document_end(&phases, &phase);
    }
    // Children are closed from the inside out. The array has to be ended before "cop" can be
    // appended to the same engine.
    bson_append_array_end(&engine, &phases);
    BSON_APPEND_DOUBLE(&engine, "cop", e.Cop);
    bson_append_document_end(&energy, &engine);
  }
  bson_append_array_end(d, &energy);
}

void BuildOutputByHand(const entities::OutputDataUnit& m, bson_t* d) {
  AppendBase(m.BaseOutputData, d);
  BSON_APPEND_DOUBLE(d, "tank_weight_gross", m.TankWeightGross);
  BSON_APPEND_DOUBLE(d, "compressor_cumulative_power", m.CompressorCumulativePower);
  BSON_APPEND_DOUBLE(d, "hp_gas_temp", m.HpGasTemp);
  BSON_APPEND_BOOL(d, "compressor_state", m.CompressorState);
  BSON_APPEND_INT64(d, "low_level_delay", m.LowLevelDelay);  // unsigned: always 64-bit
  BSON_APPEND_DOUBLE(d, "liquid_height_mm", m.LiquidHeightMm);
  BSON_APPEND_UTF8(d, "description", m.Description.c_str());
  BSON_APPEND_UTF8(d, "reference", m.Reference.c_str());
  BSON_APPEND_BOOL(d, "heat_recuperator", m.HeatRecuperator);
  BSON_APPEND_BOOL(d, "defrost", m.Defrost);
  BSON_APPEND_BOOL(d, "watering_condenser", m.WateringCondenser);
  BSON_APPEND_DOUBLE(d, "unwatched_weight", m.UnwatchedWeight);
  BSON_APPEND_DOUBLE(d, "average_height", m.AverageHeight);
  BSON_APPEND_DOUBLE(d, "low_height", m.LowHeight);
  BSON_APPEND_DOUBLE(d, "density", m.Density);
  BSON_APPEND_DOUBLE(d, "total_cop", m.TotalCop);
  BSON_APPEND_DOUBLE(d, "total_power", m.TotalPower);
  if (m.FlashGazState) BSON_APPEND_BOOL(d, "flash_gaz_state", true);
  // Zero is omitted, as with opt above, but the type is a 64-bit integer, not a double. The
  // sample's value of 7 is written.
  if (m.GazinLiquidPercent != 0) {
    BSON_APPEND_INT64(d, "gaz_in_liquid_percent", static_cast<int64_t>(m.GazinLiquidPercent));
  }
}

void LibbsonBuildByHandOutput(benchmark::State& st) {
  const auto m = Sample<entities::OutputDataUnit>();
  Doc engine, hand;
  Encoded(m, engine);
  BuildOutputByHand(m, &hand.b);
  // Guards the comparison: the two rows are worth setting side by side just when both build the
  // same bytes. On a mismatch the benchmark is marked as failed and returns before its loop.
  if (!bson_equal(&engine.b, &hand.b)) {
    st.SkipWithError("the hand-built document differs from the engine's");
    return;
  }
  for (auto _ : st) {
    Doc doc;
    BuildOutputByHand(m, &doc.b);
    benchmark::DoNotOptimize(doc.b.len);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * engine.b.len);
}

using entities::ControllerConfig;
using entities::ModuleMeasure;
using entities::OutputDataUnit;
using entities::Unit;

// Registers one template for the four records. #fn puts the function's name in the row, as in
// "BsonEncode/Unit". The last line has no semicolon, since the use supplies it.
#define CTL_CODEC_BENCH(fn)                                       \
  BENCHMARK(fn<OutputDataUnit>)->Name(#fn "/OutputDataUnit");     \
  BENCHMARK(fn<Unit>)->Name(#fn "/Unit");                         \
  BENCHMARK(fn<ControllerConfig>)->Name(#fn "/ControllerConfig"); \
  BENCHMARK(fn<ModuleMeasure>)->Name(#fn "/ModuleMeasure")

CTL_CODEC_BENCH(BsonEncode);
CTL_CODEC_BENCH(LibbsonBuild);
BENCHMARK(LibbsonBuildByHandOutput)->Name("LibbsonBuildByHand/OutputDataUnit");
CTL_CODEC_BENCH(BsonDecode);
CTL_CODEC_BENCH(LibbsonIterate);
CTL_CODEC_BENCH(JsonEncode);
CTL_CODEC_BENCH(JsonText);
CTL_CODEC_BENCH(JsonDecode);
BENCHMARK(DeviceMapDecode)->Name("DeviceMapDecode/ModuleMeasure");
BENCHMARK(DeviceMapEncode)->Name("DeviceMapEncode/ModuleMeasure");

}  // namespace

BENCHMARK_MAIN();
