// The units, one document per refrigeration plant in "equipments", keyed by
// "id" (unique index).
#include <optional>

#include "adapters/data_save/data_save_mongo.h"
#include "adapters/data_save/mongo/requests.h"
#include "lib_util/log/logger.h"

namespace data_save {

namespace log = lib_util::log;
using mongo::BsonDoc;

// The unit is looked up by its "id" field. An id with no document comes back as an error too, the
// one lib_util::IsNoDocuments recognises, so callers test the error before they use the unit.
lib_util::Result<entities::Unit> mongoCtx::FindUnitById(const std::string& unitId) {
  auto entry = Client();
  BsonDoc filter;
  filter.Text("id", unitId);
  entities::Unit unit;
  auto err = mongo::FindOneInto(EquipmentsTableMongo(entry), filter, unit);
  if (err) {
    log::Warn(err.message());
    log::Info("err when finding unit by id:", unit);
  }
  log::Debug("Find unit by id:", unit);
  return {std::move(unit), err};
}

lib_util::Error mongoCtx::SaveUnit(const entities::Unit& unit) {
  log::Debug("Save Unit:", unit);
  // The type is set on a copy: the caller's unit stays as it was, and the stored document carries
  // DEVICE_UNIT whatever Type came in.
  entities::Unit toSave = unit;
  toSave.Equipment.Type = entities::DEVICE_UNIT;
  // An incomplete unit is turned away here, before anything is encoded or sent.
  if (!toSave.IsComplete()) {
    lib_util::Error err("the unit data is not complete");
    log::Error(err.message());
    return err;
  }
  auto [doc, err] = mongo::ToDoc(toSave);
  std::optional<mongo::UpdateResult> result;
  if (!err) {
    auto entry = Client();
    BsonDoc filter;
    filter.Text("id", toSave.Equipment.Id);
    // The final true inserts the document when the id has none yet, so one call serves both a new
    // unit and a changed one.
    auto [res, replace_err] = mongo::ReplaceOne(EquipmentsTableMongo(entry), filter, doc, true);
    err = replace_err;
    if (!err) result = res;
  }
  // No result is shown when the request failed.
  if (result) {
    log::Info("save unit result:", *result);
  } else {
    log::Info("save unit result:");
  }
  log::Debug("save one unit:", toSave);
  return err;
}

lib_util::Error mongoCtx::DeleteUnit(const std::string& unitId) {
  log::Debugf("Delete Unit: %s", unitId);
  auto entry = Client();
  BsonDoc filter;
  filter.Text("id", unitId);
  return mongo::DeleteOne(EquipmentsTableMongo(entry), filter).second;
}

lib_util::Result<std::vector<entities::Unit>> mongoCtx::ListUnits() {
  log::Debug("List units:");
  auto entry = Client();
  // The client entry is declared before the cursor and so outlives it.
  mongo::FindCursor cursor(EquipmentsTableMongo(entry), BsonDoc(), nullptr);
  if (cursor.find_error()) {
    log::Warn(cursor.find_error().message());
    return {{}, cursor.find_error()};
  }
  auto [units, err] = cursor.ReadAll<entities::Unit>();
  if (err) {
    log::Warn(err.message());
    // An error while reading gives an empty list, never the part read so far.
    return {{}, err};
  }
  return {std::move(units), {}};
}

}  // namespace data_save
