#include "adapters/data_save/collection_transfer/connection.h"

namespace data_save::transfer {

std::pair<std::unique_ptr<Connection>, SetupError> Connection::Open(const std::string& uri) {
  auto [pool, err] = mongo::ClientPool::Create(uri, kServerBudget);
  if (err) return {nullptr, SetupError{err, "invalid server address " + uri}};
  auto entry = std::unique_ptr<mongo::Entry>(new mongo::Entry(pool->Acquire()));
  mongo::BsonDoc ping;
  ping.Int32("ping", 1);
  mongo::BsonDoc reply;
  bson_error_t berr;
  if (!mongoc_client_command_simple(entry->get(), "admin", ping.view(), nullptr, reply.get(),
                                    &berr)) {
    return {nullptr, SetupError{mongo::ToError(berr), "can't connect to the server at " + uri}};
  }
  return {std::unique_ptr<Connection>(new Connection(std::move(entry))), SetupError{}};
}

}  // namespace data_save::transfer
