// Thin RAII types over the MongoDB C driver: a client pool, a pooled-client
// entry that returns its client on destruction, database, collection and
// cursor handles, and the conversion of driver errors into lib_util::Error.
// Every handle owns what it wraps and is move-only; outside this folder no
// driver handle is made or freed by hand.
//
// ClientPool is safe for concurrent access from multiple threads; an Entry,
// a Database, a Collection and a Cursor belong to the one thread that took
// them (an Entry may be moved to another thread, never shared).
#pragma once

#include <mongoc/mongoc.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "adapters/data_save/mongo/bson_doc.h"
#include "adapters/data_save/mongo/owned.h"
#include "lib_util/error.h"

namespace data_save::mongo {

// Starts the driver once per process and routes its log output to our logger
// at trace level.
void InitDriver();

// The Error for a driver error. Server errors keep the server's code
// (Error::kServer), the rest the driver's domain and code (Error::Driver);
// lib_util::IsUnreachable and IsDuplicateKey classify them.
lib_util::Error ToError(const bson_error_t& e);
// True when a request failed before anything was sent: no connection to the
// server could be opened. The driver then marks the server unknown, so the
// same request made again waits for the server as server selection does.
bool NothingSent(const bson_error_t& e);
// The resend rule of every request: runs `attempt`, and once more when
// `nothing_sent(outcome)` says that the first attempt failed before anything
// was sent (see NothingSent); answers the last attempt's outcome. A pooled
// client may still believe in a server that has just gone away, and only a
// second attempt waits for it. Nothing is ever sent twice.
template <class Attempt, class NothingSentIn>
auto RetryIfNothingSent(Attempt&& attempt, NothingSentIn&& nothing_sent) {
  auto outcome = attempt();
  if (nothing_sent(outcome)) outcome = attempt();
  return outcome;
}
// RetryIfNothingSent for a `request` answering true on success, its failure
// in `err`.
template <class Request>
bool SendOnce(Request&& request, bson_error_t* err) {
  return RetryIfNothingSent(request, [err](bool ok) { return !ok && NothingSent(*err); });
}

// ToError, with the server's address ("host:port") added to an error of the
// connection (stream or server selection) that does not name it already, so
// that a lost connection says which server it was.
lib_util::Error ToError(const bson_error_t& e, const std::string& server);

class Cursor;

class Collection {
 public:
  // `server`: the address of the client's server, for its errors.
  explicit Collection(mongoc_collection_t* c, std::string server = "")
      : c_(c), server_(std::move(server)) {}
  Collection(Collection&&) = default;
  Collection& operator=(Collection&&) = default;
  Collection(const Collection&) = delete;
  Collection& operator=(const Collection&) = delete;
  mongoc_collection_t* get() const { return c_.get(); }
  std::string Name() const { return mongoc_collection_get_name(c_.get()); }
  const std::string& server() const { return server_; }
  // The Error for a driver error of a request on this collection.
  lib_util::Error ToError(const bson_error_t& e) const { return mongo::ToError(e, server_); }

  // A find cursor on the collection as the driver opens it: nothing is sent
  // before the first Next(), and a failure shows in its Err().
  Cursor Find(const BsonDoc& filter, const BsonDoc& opts) const;

 private:
  DriverPtr<mongoc_collection_t, mongoc_collection_destroy> c_;
  std::string server_;
};

class Cursor {
 public:
  explicit Cursor(mongoc_cursor_t* c, std::string server = "")
      : c_(c), server_(std::move(server)) {}
  Cursor(Cursor&&) = default;
  Cursor& operator=(Cursor&&) = default;
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;
  // The next document (a view valid until the next call), or null at the end
  // or on error.
  const bson_t* Next();
  // The cursor's error, empty when none.
  lib_util::Error Err() const;
  // True when the cursor failed before its first request was sent.
  bool NothingSent() const;

 private:
  DriverPtr<mongoc_cursor_t, mongoc_cursor_destroy> c_;
  std::string server_;
};

class ClientPool;

// Connects to the server of `uri_text` and pings it with read preference
// primary, both within `budget`, through a pool of its own that is closed
// afterwards. With a `reply_wait`, the ping (and the connection's handshake)
// fails when no reply comes within it, so a server that accepts connections
// and never answers fails it too. Empty on success; otherwise the client's
// error.
lib_util::Error PingWithin(const std::string& uri_text,
                           std::chrono::milliseconds budget,
                           std::optional<std::chrono::milliseconds> reply_wait = std::nullopt);

// A database of a client: creates its collections. Move-only; the client it
// was taken from must outlive it.
class Database {
 public:
  explicit Database(mongoc_database_t* db) : db_(db) {}
  Database(Database&&) = default;
  Database& operator=(Database&&) = default;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  mongoc_database_t* get() const { return db_.get(); }

  // Creates the collection `name` with default options. Empty on success;
  // otherwise the driver's error (ToError), e.g. when it exists already.
  lib_util::Error CreateCollection(const std::string& name) const;

 private:
  DriverPtr<mongoc_database_t, mongoc_database_destroy> db_;
};

// A client taken from the pool; gives it back on destruction. Move-only, like
// a unique_ptr whose deleter is the pool: a moved-from Entry holds no client
// and gives nothing back, so each client returns to its pool exactly once.
class Entry {
 public:
  Entry(std::shared_ptr<ClientPool> pool, mongoc_client_t* client) {
    held_.get() = {std::move(pool), client};
  }
  Entry(Entry&&) = default;
  Entry& operator=(Entry&&) = default;
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;

  // The client; null once moved from.
  mongoc_client_t* get() const { return held_.get().client; }
  // A handle on collection `name` of database `db`. With `name_server`, the
  // handle's errors of a lost connection name the server (see ToError);
  // without, they are the driver's text alone.
  Collection GetCollection(const std::string& db,
                           const std::string& name,
                           bool name_server = true) const {
    return Collection(mongoc_client_get_collection(get(), db.c_str(), name.c_str()),
                      name_server ? Server() : std::string());
  }
  Database GetDatabase(const std::string& db) const {
    return Database(mongoc_client_get_database(get(), db.c_str()));
  }
  // The address of the client's server ("host:port", comma-separated when
  // the connection text names several).
  std::string Server() const;
  // Sends {"ping": 1} to the "admin" database, with read preference primary
  // when `primary` is set (otherwise the client's own). Empty on success;
  // otherwise the driver's error (ToError).
  lib_util::Error Ping(bool primary = false) const;

 private:
  // The client and the pool it goes back to (null both when moved from).
  struct Held {
    std::shared_ptr<ClientPool> pool;
    mongoc_client_t* client = nullptr;
  };
  struct HeldTraits {
    using Value = Held;
    static void Init(Held&) {}
    // Gives the client back to its pool, once.
    static void Free(Held& h);
    static void Steal(Held& to, Held& from) {
      to.pool = std::move(from.pool);
      to.client = std::exchange(from.client, nullptr);
    }
  };
  Owned<HeldTraits> held_;
};

class ClientPool : public std::enable_shared_from_this<ClientPool> {
 public:
  // A pool for the connection text `uri_text`. With a `budget`, connecting
  // and server selection of every request are bounded by it; without one,
  // requests wait as the driver does by default (30 s for a server, 10 s to
  // connect). With a `socket_timeout`, a request whose server stops answering
  // (a stalled server: the connection stays open, no reply comes) fails with
  // a stream error after that time; without one it waits as the driver does
  // by default (5 minutes). Answers an error for an unusable text.
  static lib_util::Result<std::shared_ptr<ClientPool>> Create(
      const std::string& uri_text,
      std::optional<std::chrono::milliseconds> budget,
      std::optional<std::chrono::milliseconds> socket_timeout = std::nullopt);
  ClientPool(const ClientPool&) = delete;
  ClientPool& operator=(const ClientPool&) = delete;

  // Takes a client (waits while every client of the pool is in use).
  Entry Acquire();

 private:
  friend class Entry;
  using Uri = DriverPtr<mongoc_uri_t, mongoc_uri_destroy>;
  using Pool = DriverPtr<mongoc_client_pool_t, mongoc_client_pool_destroy>;
  ClientPool(Uri uri, Pool pool) : uri_(std::move(uri)), pool_(std::move(pool)) {}
  // Declared in this order so that the pool is destroyed before its URI.
  Uri uri_;
  Pool pool_;
};

}  // namespace data_save::mongo
