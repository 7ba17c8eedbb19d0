// The worker of the store benchmark (store_bench.py): seeds a scratch
// database, or runs one store operation many times, either through the
// library's store ("ours") or as the same request made with the C driver
// alone ("floor": documents already in BSON, cursors drained without
// decoding), one run per process so that the driver measures each on its own.
//
//   store_bench seed HOST DB SET SCALE T_MS
//       SET: read (the fixtures of every read), delete (10 units with a month
//       of old records each), controller (one controller), empty (the
//       collections and indexes only)
//   store_bench run HOST DB SIDE OP CALLS T_MS
//       SIDE: ours | floor; OP: one of kOps below; CALLS: calls to make
//
// T_MS is the end of the seeded series (Unix milliseconds), the same for the
// seed and every run. run prints one line:
//   <calls> <documents> <bytes> <wall s> <CPU s> <RSS KiB before> <peak KiB>
// documents: written, read or deleted; bytes: the BSON size of the documents
// read (floor only, 0 otherwise); CPU: of the whole process over the calls;
// peak: the process's resident high-water mark over the calls (reset before
// them when the kernel allows). The server is the one on HOST:27017.
#include <bson/bson.h>
#include <mongoc/mongoc.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adapters/data_save/init_database.h"
#include "apis/global_persistence.h"
#include "lib_util/record/record.h"
#include "sample_records.h"

namespace {

using bench::Instant;
using Clock = std::chrono::steady_clock;
using std::chrono::minutes;
using Hours = std::chrono::hours;

constexpr const char* kReadUnit = "unit-1";  // a week of records, 30 days of averages
constexpr const char* kYearUnit = "unit-2";  // a year of records
constexpr const char* kSaveUnit = "unit-9";  // the saves' records
constexpr const char* kZone = "Europe/Paris";
// Shared by the seed and both sides of the delete operation, which pick the unit with i %
// kDeleteUnits. From the eleventh call on, a run returns to units it has already emptied.
constexpr int kDeleteUnits = 10;
// With kEventsPerUnit this makes 2000 events, of which a listing by one target returns 200.
constexpr int kEventUnits = 10;
constexpr int kEventsPerUnit = 200;

// Ends the process with status 1. Being noreturn, it lets functions such as Ours and Floor::Make
// finish on a call to it without a return value. Local objects are not destroyed on this path.
[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "store_bench: %s\n", what.c_str());
  std::exit(1);
}

void Check(const lib_util::Error& err, const char* what) {
  if (err) Die(std::string(what) + ": " + err.message());
}

const auto kDay = Hours(24);

// The instants of the fixtures, from T (the end of the series).
struct Times {
  // The rest is derived from `t`, so a seed and a run given the same T_MS agree on the windows.
  // The week starts 7 days before it, the day 5 days before it, well inside the week, and the
  // cutoff 1 day before it.
  Instant t;
  Instant week_start() const { return t - 7 * kDay; }
  Instant day_start() const { return week_start() + 2 * kDay; }
  Instant cutoff() const { return t - kDay; }  // of the retention deletions
};

double CpuSeconds() {
  timespec ts;
  // Process time adds up the threads, the driver's own included, so it can exceed the wall time.
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
long StatusKib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  size_t n = std::strlen(field);
  while (std::getline(in, line)) {
    // The name must be followed at once by the colon, so a longer field with the same beginning
    // does not match. atol then skips the blanks and stops before the unit; a field that is not
    // found gives 0.
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') {
      return std::atol(line.c_str() + n + 1);
    }
  }
  return 0;
}

// Starts a new resident high-water mark at the current size, where allowed.
void ResetPeak() {
  std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (!f) return;
  // Writing 5 to clear_refs sets VmHWM back to the current resident size. Where the file cannot be
  // opened, the peak reported later counts from the start of the process instead.
  std::fputs("5", f);
  std::fclose(f);
}

// ---------------------------------------------------------------- C driver

// A client of the C driver, taken from a pool as the library takes its own:
// a pooled client reads every reply through a buffered stream (one more copy
// of each reply than a single-threaded client makes), and the library must
// use the pool, its operations running on several threads.
struct Driver {
  mongoc_client_pool_t* pool = nullptr;
  mongoc_client_t* client = nullptr;
  std::string db;
  explicit Driver(const std::string& host, std::string name) : db(std::move(name)) {
    std::string uri = "mongodb://" + host + ":27017";
    bson_error_t err;
    mongoc_uri_t* u = mongoc_uri_new_with_error(uri.c_str(), &err);
    if (!u) Die(err.message);
    pool = mongoc_client_pool_new(u);
    mongoc_uri_destroy(u);
    if (!pool) Die("cannot make a client pool for " + uri);
    // Has to be set before the first client is popped from the pool.
    mongoc_client_pool_set_error_api(pool, MONGOC_ERROR_API_VERSION_2);
    client = mongoc_client_pool_pop(pool);
  }
  ~Driver() {
    // The client goes back first, because the pool must own its clients again when it is
    // destroyed. Collections made from the client have to be gone by then.
    mongoc_client_pool_push(pool, client);
    mongoc_client_pool_destroy(pool);
  }
  mongoc_collection_t* Coll(const char* name) {
    return mongoc_client_get_collection(client, db.c_str(), name);
  }
};

// Owns one collection handle and converts to the raw pointer for driver calls. It must be
// destroyed before the Driver whose client it came from.
struct CollPtr {
  mongoc_collection_t* c;
  explicit CollPtr(mongoc_collection_t* coll) : c(coll) {}
  CollPtr(const CollPtr&) = delete;
  CollPtr& operator=(const CollPtr&) = delete;
  ~CollPtr() { mongoc_collection_destroy(c); }
  operator mongoc_collection_t*() const { return c; }
};

// Inserts documents in unordered batches of 1000, each with a new ObjectId first.
class Inserter {
 public:
  Inserter(Driver& d, const char* coll) : coll_(d.Coll(coll)) {}
  // Sends the last, partly filled batch. Seeded documents are complete on the server just after
  // the Inserter leaves its scope, which is why the seeding code gives most collections a block.
  ~Inserter() { Flush(); }
  template <class R>
  void Add(const R& rec) {
    // The bulk is made with the first document, not in advance, so Flush does not have to execute
    // an empty one, which the driver reports as an error.
    if (!bulk_) {
      bson_t opts = BSON_INITIALIZER;
      BSON_APPEND_BOOL(&opts, "ordered", false);
      bulk_ = mongoc_collection_create_bulk_operation_with_opts(coll_, &opts);
      bson_destroy(&opts);
    }
    bson_t doc = BSON_INITIALIZER;
    // The id is appended before the record, because ToBson adds its fields behind what the
    // document already has.
    bson_oid_t oid;
    bson_oid_init(&oid, nullptr);
    BSON_APPEND_OID(&doc, "_id", &oid);
    Check(lib_util::record::ToBson(rec, &doc), "encoding a seed document");
    bson_error_t err;
    if (!mongoc_bulk_operation_insert_with_opts(bulk_, &doc, nullptr, &err)) Die(err.message);
    bson_destroy(&doc);
    if (++pending_ == 1000) Flush();
  }
  void Flush() {
    if (!bulk_) return;
    bson_error_t err;
    // The driver initialises the reply on failure too, so it is destroyed before the result is
    // looked at. Clearing bulk_ makes the next Add start a new batch.
    bson_t reply;
    bool ok = mongoc_bulk_operation_execute(bulk_, &reply, &err) != 0;
    bson_destroy(&reply);
    mongoc_bulk_operation_destroy(bulk_);
    bulk_ = nullptr;
    pending_ = 0;
    if (!ok) Die(std::string("seeding: ") + err.message);
  }

 private:
  CollPtr coll_;
  mongoc_bulk_operation_t* bulk_ = nullptr;
  int pending_ = 0;
};

// ---------------------------------------------------------------- seeding

void SeedRead(Driver& d, Times tm) {
  // One sequence serves the measurements and then the averages, so changing the number of the
  // former changes the values of the latter.
  bench::Values v;
  {
    Inserter out(d, "output_data_unit");
    int64_t i = 0;
    // One record a minute over 7 days, 10080 in all; the last is a minute before T, as T itself is
    // excluded.
    for (Instant at = tm.week_start(); at < tm.t; at = at + minutes(1)) {
      out.Add(bench::Measurement(i++, at, kReadUnit, v));
    }
    // Half-hour steps over 365 days add 17520 records. The index continues from the first series,
    // so the ids "m-<i>" stay unique in the collection.
    for (Instant at = tm.t - 365 * kDay; at < tm.t; at = at + minutes(30)) {
      out.Add(bench::Measurement(i++, at, kYearUnit, v));
    }
  }
  {
    Inserter avg(d, "average_output_data_unit");
    int64_t i = 0;
    // Ten-minute steps over 30 days make 4320 averages.
    for (Instant at = tm.t - 30 * kDay; at < tm.t; at = at + minutes(10)) {
      avg.Add(bench::Average(i++, at, kReadUnit, v));
    }
  }
  {
    Inserter units(d, "equipments");
    for (int i = 0; i < 20; ++i) units.Add(bench::SiteUnit(i, tm.t - 400 * kDay));
  }
  {
    Inserter devices(d, "devices");
    for (int i = 0; i < 50; ++i) {
      entities::IDevice dev = bench::SiteDevice(i, tm.t);
      // The variant is opened so that the Inserter encodes the concrete record; the empty
      // alternative has nothing to encode and is skipped at compile time.
      std::visit(
          [&](const auto& rec) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(rec)>, std::monostate>) {
              devices.Add(rec);
            }
          },
          dev.value());
    }
  }
  {
    Inserter events(d, "events");
    int64_t i = 0;
    for (int k = 0; k < kEventsPerUnit; ++k) {
      // The index advances with the unit, so consecutive events go to different units a minute
      // apart, and the events of one unit lie 10 minutes apart.
      for (int u = 0; u < kEventUnits; ++u, ++i) {
        events.Add(bench::UnitEvent(i, tm.t - minutes(i), "unit-" + std::to_string(u)));
      }
    }
  }
  Inserter controller(d, "controller");
  controller.Add(bench::Controller(tm.t));
}

// kDeleteUnits units "del-<k>", each with a month of records before the
// cutoff (the ones a retention deletion removes) and a day after it.
void SeedDelete(Driver& d, Times tm, double scale) {
  bench::Values v;
  Inserter out(d, "output_data_unit");
  // A larger scale means a shorter step: 2 gives 5 minutes. It must be above zero, being a
  // divisor. At scale 1 a unit gets 31 * 144 = 4464 records, of which 4320 lie before the cutoff
  // and 144 remain after a deletion.
  const auto step = std::chrono::duration_cast<Instant::Duration>(minutes(10) / scale);
  int64_t i = 0;
  for (int k = 0; k < kDeleteUnits; ++k) {
    const std::string unit = "del-" + std::to_string(k);
    for (Instant at = tm.cutoff() - 30 * kDay; at < tm.cutoff() + kDay; at = at + step) {
      out.Add(bench::Measurement(i++, at, unit, v));
    }
  }
}

int Seed(const std::string& host,
         const std::string& db,
         const std::string& set,
         double scale,
         Times tm) {
  // The store makes the collections and indexes as on the box.
  auto store = data_save::InitDatabaseMongo(host, db);
  Driver d(host, db);
  if (set == "read") {
    SeedRead(d, tm);
  } else if (set == "delete") {
    SeedDelete(d, tm, scale);
  } else if (set == "controller") {
    Inserter controller(d, "controller");
    controller.Add(bench::Controller(tm.t));
  } else if (set != "empty") {
    Die("unknown seed set " + set);
  }
  return 0;
}

// ---------------------------------------------------------------- operations

// What a run counts.
struct Tally {
  // Adds up over the calls of a run. The library's side leaves bytes at 0, and the delete
  // operation leaves docs to Run.
  int64_t docs = 0;
  int64_t bytes = 0;
};

// One operation: `prepare` runs untimed (and may warm up), `call` is timed.
struct Op {
  const char* name;
  bool warm_up;  // one untimed call first (reads only)
};

// A name here must also have a branch in Ours and in Floor::Make. The controller operation has no
// warm-up because it writes as well as reads.
const Op kOps[] = {
    {"save_output", false},
    {"save_average", false},
    {"day", true},
    {"week", true},
    {"avg30", true},
    {"since24", true},
    {"count", true},
    {"delete", false},
    {"days", true},
    {"devices", true},
    {"units", true},
    {"controller", false},
    {"save_event", false},
    {"list_events", true},
};

bool IsOp(const std::string& name, bool* warm_up) {
  // The output is written just on a match, so the caller's default stands for an unknown name.
  for (const Op& op : kOps) {
    if (name == op.name) {
      *warm_up = op.warm_up;
      return true;
    }
  }
  return false;
}

// The library's stores.
std::function<void(int64_t, Tally&)> Ours(apis::GlobalPersistence& s,
                                          const std::string& op,
                                          Times tm) {
  using entities::AverageOutputDataUnit;
  using entities::OutputDataUnit;
  auto v = std::make_shared<bench::Values>();
  if (op == "save_output") {
    // Built once, untimed, and held by a shared_ptr because a std::function must be copyable;
    // copies of the callable then work on the same record.
    auto rec = std::make_shared<OutputDataUnit>(bench::Measurement(1, tm.t, kSaveUnit, *v));
    return [&s, rec, tm](int64_t i, Tally& t) {
      // Moves the date by a minute per call, from T for call 0, so the saved records have distinct
      // dates.
      rec->BaseOutputData.DateTime = tm.t + minutes(i);
      Check(s.SaveOutputDataUnit(*rec), "SaveOutputDataUnit");
      ++t.docs;
    };
  }
  if (op == "save_average") {
    auto rec = std::make_shared<AverageOutputDataUnit>(bench::Average(1, tm.t, kSaveUnit, *v));
    return [&s, rec, tm](int64_t i, Tally& t) {
      rec->BaseOutputData.DateTime = tm.t + minutes(i);
      Check(s.SaveAverageOutputDataUnit(*rec), "SaveAverageOutputDataUnit");
      ++t.docs;
    };
  }
  // Takes the pair that the store's reads return, rows and error, and counts the rows after the
  // error check. The answer is passed by value, so its release falls within the timed call.
  auto read = [](auto answer, const char* what, Tally& t) {
    Check(answer.second, what);
    t.docs += static_cast<int64_t>(answer.first.size());
  };
  if (op == "day") {
    return [&s, tm, read](int64_t, Tally& t) {
      // Starting half a minute before the day puts both ends of the window between two records, so
      // whether an end is inclusive does not matter.
      read(s.GetOutputDataForDay(kReadUnit, tm.day_start() - std::chrono::seconds(30)),
           "GetOutputDataForDay",
           t);
    };
  }
  if (op == "week") {
    return [&s, tm, read](int64_t, Tally& t) {
      // A second earlier than the series, so that the first record is inside the range even with
      // an exclusive start.
      read(s.GetOutputDataTimeRange(kReadUnit, tm.week_start() - std::chrono::seconds(1), tm.t),
           "GetOutputDataTimeRange",
           t);
    };
  }
  if (op == "avg30") {
    return [&s, tm, read](int64_t, Tally& t) {
      read(s.GetAverageOutputTimeRange(kReadUnit, tm.t - 30 * kDay - std::chrono::seconds(1), tm.t),
           "GetAverageOutputTimeRange",
           t);
    };
  }
  if (op == "since24") {
    return [&s, read](int64_t, Tally& t) {
      // Relative to the time of the call and not to T: the series ends at T, so the later a run
      // starts after it, the fewer records are found.
      read(s.GetOutputDataUnitSince(kReadUnit, 24), "GetOutputDataUnitSince", t);
    };
  }
  if (op == "count") {
    return [&s](int64_t, Tally& t) {
      auto [n, err] = s.GetTotalMeasuresForUnit(kReadUnit);
      Check(err, "GetTotalMeasuresForUnit");
      // A count of zero means that the fixtures are absent, and timing it would mislead. The call
      // adds one to docs, not the number counted.
      if (n == 0) Die("GetTotalMeasuresForUnit: no document");
      ++t.docs;
    };
  }
  if (op == "delete") {
    return [&s, tm](int64_t i, Tally&) {
      // Nothing is tallied here; Run takes the number of removed documents from a count before and
      // after the calls.
      Check(s.DeleteOldOutputData("del-" + std::to_string(i % kDeleteUnits), tm.cutoff()),
            "DeleteOldOutputData");
    };
  }
  if (op == "days") {
    return [&s, read](int64_t, Tally& t) {
      read(s.GetOutputAvailableDate(kYearUnit, kZone), "GetOutputAvailableDate", t);
    };
  }
  if (op == "devices") {
    return [&s, read](int64_t, Tally& t) { read(s.ListDevices(), "ListDevices", t); };
  }
  if (op == "units") {
    return [&s, read](int64_t, Tally& t) { read(s.ListUnits(), "ListUnits", t); };
  }
  if (op == "controller") {
    return [&s](int64_t, Tally& t) {
      auto [c, err] = s.GetController();
      Check(err, "GetController");
      // Adds a second to the date just read, so each save writes a changed document. The two
      // documents tallied are the one read and the one written.
      c.LastInteraction = lib_util::Instant::FromUnixMillis(c.LastInteraction.UnixMillis() + 1000);
      Check(s.SaveController(c), "SaveController");
      t.docs += 2;
    };
  }
  if (op == "save_event") {
    auto ev = std::make_shared<entities::Event>(bench::UnitEvent(1, tm.t, kReadUnit));
    return [&s, ev, tm](int64_t i, Tally& t) {
      ev->DateTime = tm.t + minutes(i);
      Check(s.SaveEvent(*ev), "SaveEvent");
      ++t.docs;
    };
  }
  if (op == "list_events") {
    return [&s, read](int64_t, Tally& t) {
      read(s.ListEventsBy("target_id", kReadUnit), "ListEventsBy", t);
    };
  }
  Die("unknown operation " + op);
}

// The same requests with the C driver alone.
class Floor {
 public:
  // The callables from Make hold raw pointers into this object, and some hold `this`, so it must
  // outlive them; the Driver in turn must outlive it.
  Floor(Driver& d, Times tm) : d_(d), tm_(tm) {}
  ~Floor() {
    for (void* b : owned_) bson_destroy(static_cast<bson_t*>(b));
  }

  std::function<void(int64_t, Tally&)> Make(const std::string& op) {
    bench::Values v;
    if (op == "save_output") {
      // The record is encoded here, before the timing, from a new Values as in Ours, so the floor
      // sends comparable data without the cost of encoding.
      return Insert("output_data_unit", Doc(bench::Measurement(1, tm_.t, kSaveUnit, v)));
    }
    if (op == "save_average") {
      return Insert("average_output_data_unit", Doc(bench::Average(1, tm_.t, kSaveUnit, v)));
    }
    if (op == "save_event") {
      return Insert("events", Doc(bench::UnitEvent(1, tm_.t, kReadUnit)));
    }
    if (op == "day") {
      const Instant day = tm_.day_start() - std::chrono::seconds(30);
      // Both ends are exclusive. From 30 seconds before the day to 86399 seconds later, the window
      // holds minutes 0 to 1439, which is 1440 records.
      return Find("output_data_unit",
                  Own(Window(kReadUnit, "$gt", day, "$lt", day + std::chrono::seconds(86399))));
    }
    if (op == "week") {
      return Find(
          "output_data_unit",
          Own(Window(kReadUnit, "$gt", tm_.week_start() - std::chrono::seconds(1), "$lt", tm_.t)));
    }
    if (op == "avg30") {
      return Find(
          "average_output_data_unit",
          Own(Window(kReadUnit, "$gt", tm_.t - 30 * kDay - std::chrono::seconds(1), "$lt", tm_.t)));
    }
    if (op == "since24") {
      // The window starts when the call does, as the store's does.
      CollPtr* coll = Coll("output_data_unit");
      bson_t* opts = BatchOpts();
      return [this, coll, opts](int64_t, Tally& t) {
        auto now =
            std::chrono::time_point_cast<Instant::Duration>(std::chrono::system_clock::now());
        // The filter depends on the clock, so it is built and freed within the call; the null
        // second operator makes Window ignore the last argument.
        bson_t* filter = Window(kReadUnit, "$gt", Instant(now) - Hours(24), nullptr, Instant());
        Drain(mongoc_collection_find_with_opts(*coll, filter, opts, nullptr), t);
        bson_destroy(filter);
      };
    }
    if (op == "count") {
      CollPtr* coll = Coll("average_output_data_unit");
      bson_t* filter = Own(BCON_NEW("unit_id", BCON_UTF8(kReadUnit)));
      return [coll, filter](int64_t, Tally& t) {
        bson_error_t err;
        int64_t n =
            mongoc_collection_count_documents(*coll, filter, nullptr, nullptr, nullptr, &err);
        if (n <= 0) Die(std::string("count: ") + err.message);
        ++t.docs;
      };
    }
    if (op == "delete") {
      CollPtr* coll = Coll("output_data_unit");
      return [this, coll](int64_t i, Tally&) {
        std::string unit = "del-" + std::to_string(i % kDeleteUnits);
        // Strictly before the cutoff, so a record dated exactly at it stays.
        bson_t* filter = Window(unit.c_str(), "$lt", tm_.cutoff(), nullptr, Instant());
        bson_error_t err;
        bool ok = mongoc_collection_delete_many(*coll, filter, nullptr, nullptr, &err);
        bson_destroy(filter);
        if (!ok) Die(std::string("delete: ") + err.message);
      };
    }
    if (op == "days") {
      // Turns each date into a day in kZone and groups by it on the server. The cursor then
      // returns one small document per day, so the tally counts days and not the 17520 records
      // behind them.
      bson_t* pipeline = Own(BCON_NEW("pipeline",
                                      "[",
                                      "{",
                                      "$match",
                                      "{",
                                      "unit_id",
                                      BCON_UTF8(kYearUnit),
                                      "}",
                                      "}",
                                      "{",
                                      "$addFields",
                                      "{",
                                      "localDate",
                                      "{",
                                      "$dateToString",
                                      "{",
                                      "format",
                                      BCON_UTF8("%Y-%m-%d"),
                                      "date",
                                      BCON_UTF8("$date_time"),
                                      "timezone",
                                      BCON_UTF8(kZone),
                                      "}",
                                      "}",
                                      "}",
                                      "}",
                                      "{",
                                      "$group",
                                      "{",
                                      "_id",
                                      BCON_UTF8("$localDate"),
                                      "}",
                                      "}",
                                      "{",
                                      "$project",
                                      "{",
                                      "localDate",
                                      BCON_UTF8("$_id"),
                                      "}",
                                      "}",
                                      "]"));
      CollPtr* coll = Coll("output_data_unit");
      return [this, coll, pipeline](int64_t, Tally& t) {
        Drain(mongoc_collection_aggregate(*coll, MONGOC_QUERY_NONE, pipeline, nullptr, nullptr), t);
      };
    }
    // An empty filter matches the whole collection, as for the units below.
    if (op == "devices") return Find("devices", Own(bson_new()));
    if (op == "units") return Find("equipments", Own(bson_new()));
    if (op == "list_events") {
      return Find("events", Own(BCON_NEW("target_id", BCON_UTF8(kReadUnit))));
    }
    if (op == "controller") {
      CollPtr* coll = Coll("controller");
      bson_t* empty = Own(bson_new());
      // One document in a single reply, after which the server keeps no cursor open.
      bson_t* one = Own(BCON_NEW("limit", BCON_INT64(1), "singleBatch", BCON_BOOL(true)));
      bson_t* upsert = Own(BCON_NEW("upsert", BCON_BOOL(true)));
      entities::ControllerConfig c = bench::Controller(tm_.t);
      c.Device.Type = "controller";
      bson_t* doc = Doc(c);
      return [this, coll, empty, one, upsert, doc](int64_t, Tally& t) {
        bson_error_t err;
        // Three requests make one call: a count that must find a document, the read, and the
        // replacement. The tally comes to two, as on the library's side.
        if (mongoc_collection_count_documents(*coll, empty, nullptr, nullptr, nullptr, &err) < 1) {
          Die(std::string("count: ") + err.message);
        }
        Drain(mongoc_collection_find_with_opts(*coll, empty, one, nullptr), t);
        if (!mongoc_collection_replace_one(*coll, empty, doc, upsert, nullptr, &err)) {
          Die(std::string("replace: ") + err.message);
        }
        t.docs += 1;  // the read one was counted by Drain
      };
    }
    Die("unknown operation " + op);
  }

 private:
  template <class R>
  bson_t* Doc(const R& rec) {
    bson_t* doc = Own(bson_new());
    Check(lib_util::record::ToBson(rec, doc), "encoding");
    return doc;
  }
  bson_t* Own(bson_t* b) {
    // Ownership passes to the Floor, which frees the document in its destructor. Documents built
    // within a call are freed there instead, so that this list does not grow with the calls.
    owned_.push_back(b);
    return b;
  }
  CollPtr* Coll(const char* name) {
    // Held through unique_ptr so that the addresses given to the callables stay valid when the
    // vector grows.
    colls_.push_back(std::make_unique<CollPtr>(d_.Coll(name)));
    return colls_.back().get();
  }
  // The options the store's finds send.
  bson_t* BatchOpts() { return Own(BCON_NEW("batchSize", BCON_INT32(1000))); }

  // {"$and": [{"unit_id": unit}, {"date_time": {op1: t1[, op2: t2]}}]}, the
  // caller's to free.
  static bson_t* Window(
      const char* unit, const char* op1, Instant t1, const char* op2, Instant t2) {
    bson_t* f = bson_new();
    bson_t arr, a, b, cond;
    // The array's elements need the keys "0" and "1" in order. Children are ended from the inside
    // out, and a parent is not touched while one of its children is open.
    BSON_APPEND_ARRAY_BEGIN(f, "$and", &arr);
    BSON_APPEND_DOCUMENT_BEGIN(&arr, "0", &a);
    BSON_APPEND_UTF8(&a, "unit_id", unit);
    bson_append_document_end(&arr, &a);
    BSON_APPEND_DOCUMENT_BEGIN(&arr, "1", &b);
    BSON_APPEND_DOCUMENT_BEGIN(&b, "date_time", &cond);
    BSON_APPEND_DATE_TIME(&cond, op1, t1.UnixMillis());
    if (op2) BSON_APPEND_DATE_TIME(&cond, op2, t2.UnixMillis());
    bson_append_document_end(&b, &cond);
    bson_append_document_end(&arr, &b);
    bson_append_array_end(f, &arr);
    return f;
  }

  std::function<void(int64_t, Tally&)> Insert(const char* coll_name, bson_t* doc) {
    CollPtr* coll = Coll(coll_name);
    return [coll, doc](int64_t, Tally& t) {
      bson_error_t err;
      // When a document has no "_id", the driver generates one for the insert, which is what lets
      // the same bytes be sent on each call.
      if (!mongoc_collection_insert_one(*coll, doc, nullptr, nullptr, &err)) {
        Die(std::string("insert: ") + err.message);
      }
      ++t.docs;
    };
  }

  std::function<void(int64_t, Tally&)> Find(const char* coll_name, bson_t* filter) {
    CollPtr* coll = Coll(coll_name);
    bson_t* opts = BatchOpts();
    return [this, coll, filter, opts](int64_t, Tally& t) {
      Drain(mongoc_collection_find_with_opts(*coll, filter, opts, nullptr), t);
    };
  }

  // Takes over the cursor and destroys it. The documents belong to the cursor and are valid until
  // the next step, so their length is read at once and nothing is kept.
  static void Drain(mongoc_cursor_t* cursor, Tally& t) {
    const bson_t* doc;
    while (mongoc_cursor_next(cursor, &doc)) {
      ++t.docs;
      t.bytes += doc->len;
    }
    bson_error_t err;
    // The loop ends in the same way after the last document and after a failure, so the error has
    // to be asked for separately.
    if (mongoc_cursor_error(cursor, &err)) Die(std::string("cursor: ") + err.message);
    mongoc_cursor_destroy(cursor);
  }

  Driver& d_;
  Times tm_;
  std::vector<void*> owned_;  // bson_t*, freed on destruction
  std::vector<std::unique_ptr<CollPtr>> colls_;
};

// Documents of the collection matching {"unit_id": /^del-/}: what the deletions remove.
int64_t CountDeletable(Driver& d) {
  CollPtr coll(d.Coll("output_data_unit"));
  // Matches the records that a deletion keeps as well; as they are in both counts, the difference
  // is still the number removed.
  bson_t* filter = BCON_NEW("unit_id", "{", "$regex", BCON_UTF8("^del-"), "}");
  bson_error_t err;
  int64_t n = mongoc_collection_count_documents(coll, filter, nullptr, nullptr, nullptr, &err);
  bson_destroy(filter);
  if (n < 0) Die(err.message);
  return n;
}

int Run(const std::string& host,
        const std::string& db,
        const std::string& side,
        const std::string& op,
        int64_t calls,
        Times tm) {
  bool warm_up = false;
  if (!IsOp(op, &warm_up)) Die("unknown operation " + op);
  Driver d(host, db);  // the floor's client, and the counts around a deletion
  // Order matters: locals are destroyed in reverse, so the callable goes before the floor or store
  // that it refers to, and those go before the Driver.
  std::shared_ptr<apis::GlobalPersistence> store;
  std::unique_ptr<Floor> floor;
  std::function<void(int64_t, Tally&)> call;
  if (side == "ours") {
    store = data_save::InitDatabaseMongo(host, db);
    call = Ours(*store, op, tm);
  } else if (side == "floor") {
    floor = std::make_unique<Floor>(d, tm);
    call = floor->Make(op);
  } else {
    Die("unknown side " + side);
  }
  Tally warm;
  // Tallied apart, so the warm-up does not show in the printed numbers.
  if (warm_up) call(0, warm);
  const int64_t before = op == "delete" ? CountDeletable(d) : 0;

  Tally t;
  // The memory is read and the mark reset before the clocks start, and the peak is read after they
  // stop, so reading /proc is not timed. The recount after a deletion comes later still and
  // affects neither the times nor the peak.
  const long rss0 = StatusKib("VmRSS");
  ResetPeak();
  const double cpu0 = CpuSeconds();
  const auto t0 = Clock::now();
  for (int64_t i = 0; i < calls; ++i) call(i, t);
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  const double cpu = CpuSeconds() - cpu0;
  const long peak = StatusKib("VmHWM");
  if (op == "delete") t.docs = before - CountDeletable(d);
  std::printf("%" PRId64 " %" PRId64 " %" PRId64 " %.6f %.6f %ld %ld\n",
              calls,
              t.docs,
              t.bytes,
              wall,
              cpu,
              rss0,
              peak);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  // Must come before other driver calls, hence before the Driver and the store are made.
  mongoc_init();
  // The size counts the subcommand and its arguments, 1 + 5 here and 1 + 6 for run. Other input
  // prints the usage and returns 2, while a failure in Die gives 1.
  if (a.size() == 6 && a[0] == "seed") {
    return Seed(a[1],
                a[2],
                a[3],
                std::atof(a[4].c_str()),
                Times{Instant::FromUnixMillis(std::atoll(a[5].c_str()))});
  }
  if (a.size() == 7 && a[0] == "run") {
    return Run(a[1],
               a[2],
               a[3],
               a[4],
               std::atoll(a[5].c_str()),
               Times{Instant::FromUnixMillis(std::atoll(a[6].c_str()))});
  }
  std::fprintf(stderr,
               "usage: store_bench seed HOST DB read|delete|controller|empty SCALE T_MS\n"
               "       store_bench run HOST DB ours|floor OP CALLS T_MS\n");
  return 2;
}
