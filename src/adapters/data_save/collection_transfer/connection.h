// Where the collection export and import connect, and the connection they
// share: one client of the MongoDB server of the local host on the default
// port, whatever host the persistence context was opened on.
//
// A Connection belongs to the one thread that made it (the exporter and the
// importer lend its client to one thread of their own at a time).
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "adapters/data_save/mongo/client.h"
#include "lib_util/error.h"

namespace data_save::transfer {

inline constexpr const char* kLocalServerUri = "mongodb://localhost:27017";
// Time allowed to reach the server (connection and server selection).
inline constexpr std::chrono::milliseconds kServerBudget{5000};

// A failure to set up an export or an import: the error, and when there is
// one, a sentence saying what was being set up.
struct [[nodiscard]] SetupError {
  lib_util::Error err;
  std::string message;
  explicit operator bool() const { return static_cast<bool>(err); }
};

class Connection {
 public:
  // A client of the server at `uri` that answered a ping; otherwise the
  // set-up error.
  static lib_util::Result<std::unique_ptr<Connection>, SetupError> Open(const std::string& uri);
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // A handle on a collection of the server; its errors are the driver's text
  // alone (the facility names the server in its own sentences).
  mongo::Collection GetCollection(const std::string& db, const std::string& name) const {
    return entry_.GetCollection(db, name, /*name_server=*/false);
  }

 private:
  explicit Connection(mongo::Entry entry) : entry_(std::move(entry)) {}
  mongo::Entry entry_;  // holds its pool
};

}  // namespace data_save::transfer
