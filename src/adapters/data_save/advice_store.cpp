// Advices produced for the units, in "advices" (created by the server with the
// first insertion): inserted, listed and deleted one by one by AdviceId.
#include "adapters/data_save/data_save_mongo.h"
#include "adapters/data_save/mongo/requests.h"
#include "lib_util/log/logger.h"

namespace data_save {

namespace log = lib_util::log;
using mongo::BsonDoc;

lib_util::Error mongoCtx::SaveAdvice(const entities::Advice& advice) {
  log::Debugf("Save Advice %+v", advice);
  auto [doc, encode_err] = mongo::ToDoc(advice);
  if (encode_err) return encode_err;
  auto entry = Client();
  auto [result, err] = mongo::InsertOneWithId(AdvicesTableMongo(entry), doc);
  log::Debugf("%v", result);
  return err;
}

lib_util::Error mongoCtx::DeleteAdvice(const std::string& adviceId) {
  log::Debugf("Delete Advice: %s", adviceId);
  BsonDoc filter;
  filter.Text("advice_id", adviceId);
  auto entry = Client();
  return mongo::DeleteOne(AdvicesTableMongo(entry), filter).second;
}

lib_util::Result<std::vector<entities::Advice>> mongoCtx::ListAdvices() {
  log::Debug("List advices:");
  auto entry = Client();
  return mongo::ReadAllOrExit<entities::Advice>(AdvicesTableMongo(entry), BsonDoc());
}

}  // namespace data_save
