// The controller's own record, the one document of "controller": read with an
// empty filter, replaced whole (or inserted) by every save.
#include <algorithm>
#include <cctype>

#include "adapters/data_save/data_save_mongo.h"
#include "adapters/data_save/mongo/requests.h"
#include "lib_util/log/logger.h"

namespace data_save {

namespace log = lib_util::log;
using entities::ControllerConfig;
using mongo::BsonDoc;

namespace {

using ControllerAnswer = lib_util::Result<ControllerConfig>;

// A reading error caused by the stored "time_zone" value.
bool IsTimeZoneError(const lib_util::Error& err) {
  std::string text = err.message();
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(std::tolower(c));
  });
  return text.find("time_zone") != std::string::npos ||
         text.find("timezone") != std::string::npos || text.find("time zone") != std::string::npos;
}

// The answer for the document found (or the find's error). A "time_zone" that
// does not read is dropped: the document is read again without that key, so
// the fields after it are filled too.
ControllerAnswer ReadController(const BsonDoc& doc, const lib_util::Error& find_err) {
  ControllerConfig controller;
  lib_util::Error err = find_err;
  if (!err) err = lib_util::record::FromBson(doc.view(), controller);
  if (!err) return {controller, {}};
  if (!find_err && IsTimeZoneError(err)) {
    log::Warn("Ignoring time_zone related error:", err);
    BsonDoc without;
    bson_copy_to_excluding_noinit(doc.view(), without.get(), "time_zone", nullptr);
    controller = ControllerConfig{};
    err = lib_util::record::FromBson(without.view(), controller);
    if (!err) return {controller, {}};
  }
  log::Error("error when find controller :", err);
  return {controller, err};
}

}  // namespace

ControllerAnswer mongoCtx::GetController() {
  log::Debug("GetController:");
  auto entry = Client();
  auto coll = ControllerTable(entry);

  auto [count, count_err] = mongo::CountDocuments(coll, BsonDoc());
  if (count_err) {
    log::Error("error when counting controllers:", count_err);
    return {ControllerConfig{}, count_err};
  }
  if (count == 0) {
    log::Warn("No controller found in ControllerTable");
    return {ControllerConfig{}, lib_util::Error("no controller found")};
  }

  auto [doc, find_err] = mongo::FindOne(coll, BsonDoc());
  if (count > 1) {
    // Two first saves at one moment can both insert. The first document is
    // the one reads and saves use: it stays, the others go.
    log::Warn("Multiple controllers found in ControllerTable, count:", count);
    bson_iter_t id;
    if (!find_err && bson_iter_init_find(&id, doc.view(), "_id")) {
      BsonDoc ne;
      ne.Value("$ne", &id);
      BsonDoc others;
      others.Doc("_id", ne);
      auto [result, del_err] = mongo::DeleteMany(coll, others);
      if (del_err) {
        log::Error("Failed to clear ControllerTable:", del_err);
        return {ControllerConfig{},
                lib_util::Error(log::Format("failed to clear ControllerTable: %v", del_err))};
      }
      log::Info("Extra controllers removed from ControllerTable");
    }
  }
  return ReadController(doc, find_err);
}

lib_util::Error mongoCtx::SaveController(const ControllerConfig& controller) {
  log::Debug("SaveController", controller);
  ControllerConfig stored = controller;
  stored.Device.Type = std::string(entities::DEVICE_CONTROLLER);
  auto [doc, encode_err] = mongo::ToDoc(stored);
  if (encode_err) return encode_err;
  auto entry = Client();
  auto [result, err] = mongo::ReplaceOne(ControllerTable(entry), BsonDoc(), doc, true);
  log::Debugf("%v", result);
  return err;
}

}  // namespace data_save
