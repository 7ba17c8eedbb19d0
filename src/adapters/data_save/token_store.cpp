// The token black list, the one document of "black_listed_tokens": read with
// an empty filter, replaced whole (or inserted) by every save.
#include "adapters/data_save/data_save_mongo.h"
#include "adapters/data_save/mongo/requests.h"
#include "lib_util/log/logger.h"

namespace data_save {

namespace log = lib_util::log;
using entities::ListOfBlackListedTokens;
using mongo::BsonDoc;

lib_util::Result<ListOfBlackListedTokens> mongoCtx::GetListBlackListedTokens() {
  ListOfBlackListedTokens list;
  lib_util::Error err;
  {
    auto entry = Client();
    err = mongo::FindOneInto(BlackListedTokensTable(entry), BsonDoc(), list);
  }
  if (lib_util::IsNoDocuments(err)) {
    // The first read creates the document.
    lib_util::IgnoreError(SetListBlackListedTokens(list), "the list read is the answer");
  } else if (err) {
    // Written back, an unreadable list would lose the tokens it holds.
    log::Warn("error reading black listed tokens:", err);
  }
  return {list, {}};
}

lib_util::Error mongoCtx::SetListBlackListedTokens(const ListOfBlackListedTokens& list) {
  log::Debug("Set black listed tokens", list);
  auto [doc, encode_err] = mongo::ToDoc(list);
  if (encode_err) return encode_err;
  auto entry = Client();
  auto [result, err] = mongo::ReplaceOne(BlackListedTokensTable(entry), BsonDoc(), doc, true);
  log::Debugf("%v", result);
  return err;
}

}  // namespace data_save
