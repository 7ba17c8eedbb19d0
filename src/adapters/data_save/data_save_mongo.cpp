/*
 * Maps table keys to collection names, builds checked filters on a caller's field, creates and
 * drops the collections and indexes, and opens the context. At start-up InitDatabaseMongo pings
 * the server, builds the client pool, wraps it in a context and runs CreateAll before handing it
 * out. Within an operation, one client taken from the pool is passed to the table accessors, which
 * turn it into collection handles.
 */
#include "adapters/data_save/data_save_mongo.h"

#include "adapters/data_save/mongo/requests.h"
#include "lib_util/log/logger.h"
#include "lib_util/strconv.h"

namespace data_save {

namespace log = lib_util::log;
using mongo::BsonDoc;

// Built on first use, which C++ makes thread-safe, and not changed afterwards, so references into
// it stay valid. Stored names can differ from their keys: INST_DATA is "output_data_unit" and
// ALARMS is "alerts". Changing a string points the code at another collection and leaves the
// stored data behind.
const std::map<TableName, std::string>& tablesName() {
  static const std::map<TableName, std::string> names = {
      {TableName::CONTROLLER, "controller"},
      {TableName::DEVICES, "devices"},
      {TableName::EQUIPMENTS, "equipments"},
      {TableName::AVERAGE, "average_output_data_unit"},
      {TableName::INST_DATA, "output_data_unit"},
      {TableName::EVENTS, "events"},
      {TableName::LOCAL_STORAGE, "local_storage"},
      {TableName::BLACK_LISTED_TOKENS, "black_listed_tokens"},
      {TableName::PENDING_MESSAGE, "pending_message"},
      {TableName::GAUGELIST, "gauge_list"},
      {TableName::ALARMS, "alerts"},
  };
  return names;
}

// Leaves out local_storage, black_listed_tokens, pending_message and alerts.
const std::vector<std::string>& TablesDb() {
  static const std::vector<std::string> list = {
      mongoCtx::Name(TableName::CONTROLLER),
      mongoCtx::Name(TableName::EQUIPMENTS),
      mongoCtx::Name(TableName::DEVICES),
      mongoCtx::Name(TableName::EVENTS),
      mongoCtx::Name(TableName::AVERAGE),
      mongoCtx::Name(TableName::INST_DATA),
      mongoCtx::Name(TableName::GAUGELIST),
  };
  return list;
}

lib_util::Error CheckFieldName(const std::string& field) {
  if (field.empty()) {
    return lib_util::Error("invalid field name \"\": a field name must not be empty");
  }
  // Each NUL is written out as \x00, so the message is not cut short where it is handled as a C
  // string: "a", NUL, "b" shows as a\x00b.
  if (field.find('\0') != std::string::npos) {
    std::string shown;
    for (char c : field) shown += c == '\0' ? std::string("\\x00") : std::string(1, c);
    return lib_util::Error("invalid field name \"" + shown +
                           "\": a field name must not hold a NUL byte");
  }
  if (field[0] == '$') {
    return lib_util::Error("invalid field name \"" + field +
                           "\": a field name must not start with \"$\"");
  }
  return {};
}

lib_util::Result<BsonDoc> FieldFilter(const std::string& field, const std::string& ref) {
  // On an error the filter returned is empty, and an empty filter matches every document, so a
  // caller must test the error before using the filter.
  if (auto err = CheckFieldName(field)) return {BsonDoc(), err};
  BsonDoc filter;
  // The server compares by type, so the text "12" would not match a stored number 12: "code" goes
  // out as an integer, other fields as text.
  if (field == "code") {
    auto [code, err] = lib_util::ParseInt(ref);
    if (err) return {BsonDoc(), err};
    filter.Int("code", code);
  } else {
    filter.Text(field, ref);
  }
  return {std::move(filter), lib_util::Error()};
}

// at() throws std::out_of_range for a key without an entry, so a new TableName needs its line in
// tablesName.
const std::string& mongoCtx::Name(TableName key) { return tablesName().at(key); }

namespace {

// Index keys as MongoDB names them by default ("id_1", "date_time_1_unit_id_1").
BsonDoc IndexSpec(std::initializer_list<const char*> keys, bool unique) {
  BsonDoc key;
  std::string name;
  // The order of the keys counts: with date_time first, the index can serve a range of dates by
  // itself. The value 1 means ascending.
  for (const char* k : keys) {
    key.Int32(k, 1);
    if (!name.empty()) name += "_";
    name += std::string(k) + "_1";
  }
  BsonDoc spec;
  spec.Doc("key", key).Text("name", name);
  if (unique) spec.Bool("unique", true);
  return spec;
}

// Creates the collection unless it exists (the error that it exists is the
// expected answer on every start but the first).
void CreateCollection(const mongo::Database& db, const std::string& name) {
  lib_util::IgnoreError(db.CreateCollection(name), "it exists after the first start");
}

// Why the identifier indexes' answers are not examined.
constexpr const char* kIndexThere =
    "made on an earlier start; the same index made again changes nothing";

}  // namespace

// Each collection is requested before its index, and a failed request does not stop the run, so a
// later start can add what is still missing.
void mongoCtx::CreateAll() {
  BsonDoc id_index = IndexSpec({"id"}, true);
  BsonDoc date_index = IndexSpec({"date_time", "unit_id"}, false);
  auto entry = Client();
  mongo::Database db = entry.GetDatabase(database_name);

  CreateCollection(db, Name(TableName::CONTROLLER));
  CreateCollection(db, Name(TableName::DEVICES));
  lib_util::IgnoreError(mongo::CreateIndex(DevicesTableMongo(entry), id_index), kIndexThere);
  CreateCollection(db, Name(TableName::EQUIPMENTS));
  lib_util::IgnoreError(mongo::CreateIndex(EquipmentsTableMongo(entry), id_index), kIndexThere);
  for (TableName t : {TableName::AVERAGE,
                      TableName::INST_DATA,
                      TableName::EVENTS,
                      TableName::LOCAL_STORAGE,
                      TableName::BLACK_LISTED_TOKENS}) {
    CreateCollection(db, Name(t));
  }
  CreateCollection(db, Name(TableName::PENDING_MESSAGE));
  lib_util::IgnoreError(mongo::CreateIndex(PendingMessageMongo(entry), id_index), kIndexThere);
  CreateCollection(db, Name(TableName::ALARMS));
  CreateCollection(db, Name(TableName::GAUGELIST));

  for (TableName t : {TableName::AVERAGE, TableName::INST_DATA, TableName::EVENTS}) {
    // Not unique, so several records may share a date and unit. Unlike the identifier indexes, a
    // failure here is logged before the loop goes on.
    if (auto err = mongo::CreateIndex(Table(entry, Name(t)), date_index)) {
      log::Error(err.message());
    }
  }
}

// The inner block ends the entry's life before CreateAll takes a client of its own, so this call
// does not hold two at once. The controller and black_listed_tokens collections are not in the
// list and keep their documents, as does advices, which has no key.
void mongoCtx::DeleteAll() {
  {
    auto entry = Client();
    for (TableName t : {TableName::EQUIPMENTS,
                        TableName::DEVICES,
                        TableName::AVERAGE,
                        TableName::INST_DATA,
                        TableName::EVENTS,
                        TableName::LOCAL_STORAGE,
                        TableName::PENDING_MESSAGE,
                        TableName::GAUGELIST,
                        TableName::ALARMS}) {
      // A collection that is not there is dropped already.
      lib_util::IgnoreError(mongo::Drop(Table(entry, Name(t))), "failures are ignored");
    }
  }
  CreateAll();
}

std::string mongoCtx::GetAlarmsTableMongoName() { return Name(TableName::ALARMS); }
std::string mongoCtx::GetAverageOutputDataUnitTableName() { return Name(TableName::AVERAGE); }
std::string mongoCtx::GetEventsTableMongoName() { return Name(TableName::EVENTS); }
std::string mongoCtx::GetOutputDataUnitTableName() { return Name(TableName::INST_DATA); }
std::string mongoCtx::GetUnitTableMongoName() { return Name(TableName::EQUIPMENTS); }

mongo::Collection mongoCtx::ControllerTable(const mongo::Entry& e) const {
  return Table(e, Name(TableName::CONTROLLER));
}
mongo::Collection mongoCtx::DevicesTableMongo(const mongo::Entry& e) const {
  return Table(e, Name(TableName::DEVICES));
}
mongo::Collection mongoCtx::EquipmentsTableMongo(const mongo::Entry& e) const {
  return Table(e, Name(TableName::EQUIPMENTS));
}
mongo::Collection mongoCtx::AverageOutputDataUnitTable(const mongo::Entry& e) const {
  return Table(e, Name(TableName::AVERAGE));
}
mongo::Collection mongoCtx::OutputDataUnitTable(const mongo::Entry& e) const {
  return Table(e, Name(TableName::INST_DATA));
}
mongo::Collection mongoCtx::EventsTableMongo(const mongo::Entry& e) const {
  return Table(e, Name(TableName::EVENTS));
}
mongo::Collection mongoCtx::LocalStorageTableMongo(const mongo::Entry& e) const {
  return Table(e, Name(TableName::LOCAL_STORAGE));
}
mongo::Collection mongoCtx::BlackListedTokensTable(const mongo::Entry& e) const {
  return Table(e, Name(TableName::BLACK_LISTED_TOKENS));
}
mongo::Collection mongoCtx::PendingMessageMongo(const mongo::Entry& e) const {
  return Table(e, Name(TableName::PENDING_MESSAGE));
}
mongo::Collection mongoCtx::GaugeListMongo(const mongo::Entry& e) const {
  return Table(e, Name(TableName::GAUGELIST));
}
mongo::Collection mongoCtx::AlarmsTableMongo(const mongo::Entry& e) const {
  return Table(e, Name(TableName::ALARMS));
}
// Named by a constant because advices has no TableName: CreateAll and DeleteAll do not touch it,
// and the server creates it on the first insert.
mongo::Collection mongoCtx::AdvicesTableMongo(const mongo::Entry& e) const {
  return Table(e, kAdvicesCollection);
}

// A failed ping or pool goes to FatalExit with its message. CreateAll runs before the context is
// returned, so no caller's request comes ahead of it.
std::shared_ptr<apis::GlobalPersistence> InitDatabaseMongo(const std::string& host,
                                                           const std::string& database,
                                                           const DatabaseOptions& options) {
  const std::string uri = "mongodb://" + host + ":27017";
  // The connection step has its own short-lived pool: the budget bounds it
  // alone, and the context's pool is made with the options of the requests.
  if (auto err = mongo::PingWithin(uri, kConnectBudget, kReplyBudget))
    log::FatalExit(err.message());
  auto [pool, err] = mongo::ClientPool::Create(uri, options.request_budget, options.reply_wait);
  if (err) log::FatalExit(err.message());
  log::Info("DATABASE CONNECTED");
  auto ctx = std::make_shared<mongoCtx>(database, std::move(pool));
  ctx->CreateAll();
  return ctx;
}

// Takes the request budget and reply wait from the defaults of DatabaseOptions.
std::shared_ptr<apis::GlobalPersistence> InitDatabaseMongo(const std::string& host,
                                                           const std::string& database) {
  return InitDatabaseMongo(host, database, DatabaseOptions{});
}

}  // namespace data_save
