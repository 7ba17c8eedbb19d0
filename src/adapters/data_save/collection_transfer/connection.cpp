#include "adapters/data_save/collection_transfer/connection.h"

namespace data_save::transfer {

lib_util::Result<std::unique_ptr<Connection>, SetupError> Connection::Open(const std::string& uri) {
  auto [pool, err] = mongo::ClientPool::Create(uri, kServerBudget);
  if (err) return {nullptr, SetupError{err, "invalid server address " + uri}};
  mongo::Entry entry = pool->Acquire();
  if (auto ping_err = entry.Ping()) {
    return {nullptr, SetupError{ping_err, "can't connect to the server at " + uri}};
  }
  return {std::unique_ptr<Connection>(new Connection(std::move(entry))), SetupError{}};
}

}  // namespace data_save::transfer
