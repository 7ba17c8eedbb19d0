// The box's local settings, the one document of "local_storage": read with an
// empty filter, replaced whole (or inserted) by every save, stamped with the
// save time.
#include "adapters/data_save/data_save_mongo.h"
#include "adapters/data_save/mongo/requests.h"
#include "lib_util/log/logger.h"
#include "lib_util/time/clock.h"

namespace data_save {

namespace log = lib_util::log;
using lib_util::hardware::LocalStorage;
using mongo::BsonDoc;

lib_util::Result<LocalStorage> mongoCtx::GetLocalStorage() {
  log::Debug("GetLocalStorage:");
  LocalStorage localStorage;
  auto entry = Client();
  auto err = mongo::FindOneInto(LocalStorageTableMongo(entry), BsonDoc(), localStorage);
  return {localStorage, err};
}

lib_util::Error mongoCtx::SaveLocalStorage(const LocalStorage& localStorage) {
  log::Debug("SaveLocalStorage", localStorage);
  LocalStorage stored = localStorage;
  stored.DateTime = lib_util::clock::Now();
  auto [doc, encode_err] = mongo::ToDoc(stored);
  if (encode_err) return encode_err;
  auto entry = Client();
  auto [result, err] = mongo::ReplaceOne(LocalStorageTableMongo(entry), BsonDoc(), doc, true);
  log::Debugf("%v", result);
  return err;
}

}  // namespace data_save
