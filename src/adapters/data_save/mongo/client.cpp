/*
 * Creates pools of driver clients, lends the clients out as entries and translates the driver's
 * failures. ClientPool::Create prepares the URI and the pool; Acquire pops a client into an Entry,
 * which shares ownership of the pool and pushes the client back when it is freed. Failures pass
 * through ToError, which keeps server codes apart from driver ones and can add the server's
 * address. NothingSent picks out the failures after which a request may be sent again.
 */
#include "adapters/data_save/mongo/client.h"

#include <mutex>

#include "lib_util/log/logger.h"

namespace data_save::mongo {
namespace {

static_assert(lib_util::kDriverStreamDomain == MONGOC_ERROR_STREAM &&
                  lib_util::kDriverServerSelectionDomain == MONGOC_ERROR_SERVER_SELECTION,
              "IsUnreachable looks for the driver's stream and server-selection domains");

void DriverLog(mongoc_log_level_t level, const char* domain, const char* message, void*) {
  lib_util::log::Trace(
      mongoc_log_level_str(level), " ", domain ? domain : "", ": ", message ? message : "");
}

}  // namespace

void InitDriver() {
  static std::once_flag once;
  // The handler goes in before mongoc_init so that messages logged during start-up reach it too;
  // concurrent callers wait until both are done.
  std::call_once(once, [] {
    mongoc_log_set_handler(DriverLog, nullptr);
    mongoc_init();
  });
}

lib_util::Error ToError(const bson_error_t& e) {
  if (e.domain == MONGOC_ERROR_SERVER || e.domain == MONGOC_ERROR_WRITE_CONCERN) {
    return lib_util::Error(e.message, lib_util::Error::kServer, static_cast<int>(e.code));
  }
  return lib_util::Error::Driver(e.message, static_cast<int>(e.domain), static_cast<int>(e.code));
}

lib_util::Error ToError(const bson_error_t& e, const std::string& server) {
  lib_util::Error err = ToError(e);
  bool connection = e.domain == MONGOC_ERROR_STREAM || e.domain == MONGOC_ERROR_SERVER_SELECTION;
  // With server "db1:27017", "connection closed" becomes "connection closed (server db1:27017)"; a
  // text that already holds the address is left as it is.
  if (!connection || server.empty() || err.message().find(server) != std::string::npos) {
    return err;
  }
  return err.WithMessage(err.message() + " (server " + server + ")");
}

bool NothingSent(const bson_error_t& e) {
  // Other stream errors, such as a socket failing in the middle of a request, do not count: the
  // server may already have applied it.
  return e.domain == MONGOC_ERROR_STREAM &&
         (e.code == MONGOC_ERROR_STREAM_CONNECT || e.code == MONGOC_ERROR_STREAM_NAME_RESOLUTION);
}

const bson_t* Cursor::Next() {
  const bson_t* doc = nullptr;
  if (mongoc_cursor_next(c_.get(), &doc)) return doc;
  return nullptr;
}

lib_util::Error Cursor::Err() const {
  bson_error_t e;
  if (mongoc_cursor_error(c_.get(), &e)) return ToError(e, server_);
  return {};
}

bool Cursor::NothingSent() const {
  bson_error_t e;
  return mongoc_cursor_error(c_.get(), &e) && mongo::NothingSent(e);
}

std::string Entry::Server() const {
  std::string out;
  for (const mongoc_host_list_t* h = mongoc_uri_get_hosts(mongoc_client_get_uri(get())); h;
       h = h->next) {
    if (!out.empty()) out += ",";
    out += h->host_and_port;
  }
  return out;
}

void Entry::HeldTraits::Free(Held& h) {
  // Runs while h.pool still holds the pool, so the pool cannot be destroyed before its client is
  // back. Setting the client to null makes a second call do nothing.
  if (h.client) mongoc_client_pool_push(h.pool->pool_.get(), std::exchange(h.client, nullptr));
}

lib_util::Error Entry::Ping(bool primary) const {
  DriverPtr<mongoc_read_prefs_t, mongoc_read_prefs_destroy> prefs(
      primary ? mongoc_read_prefs_new(MONGOC_READ_PRIMARY) : nullptr);
  BsonDoc ping;
  ping.Int32("ping", 1);
  BsonDoc reply;
  bson_error_t err;
  if (!mongoc_client_command_simple(get(), "admin", ping.view(), prefs.get(), reply.get(), &err)) {
    return ToError(err);
  }
  return {};
}

Cursor Collection::Find(const BsonDoc& filter, const BsonDoc& opts) const {
  return Cursor(mongoc_collection_find_with_opts(c_.get(), filter.view(), opts.view(), nullptr),
                server_);
}

lib_util::Error Database::CreateCollection(const std::string& name) const {
  bson_error_t err;
  // The driver answers a collection handle that must be destroyed; `made` owns it for that and for
  // the null test.
  Collection made(mongoc_database_create_collection(db_.get(), name.c_str(), nullptr, &err));
  if (!made.get()) return ToError(err);
  return {};
}

lib_util::Result<std::shared_ptr<ClientPool>> ClientPool::Create(
    const std::string& uri_text,
    std::optional<std::chrono::milliseconds> budget,
    std::optional<std::chrono::milliseconds> socket_timeout) {
  InitDriver();
  bson_error_t err;
  Uri uri(mongoc_uri_new_with_error(uri_text.c_str(), &err));
  if (!uri) return {nullptr, ToError(err)};
  if (budget) {
    int32_t ms = static_cast<int32_t>(budget->count());
    // The options are set before the pool is made, because the pool works from its own copy of the
    // URI. A budget of 2 s is written as 2000 to both.
    mongoc_uri_set_option_as_int32(uri.get(), MONGOC_URI_SERVERSELECTIONTIMEOUTMS, ms);
    mongoc_uri_set_option_as_int32(uri.get(), MONGOC_URI_CONNECTTIMEOUTMS, ms);
  }
  if (socket_timeout) {
    mongoc_uri_set_option_as_int32(
        uri.get(), MONGOC_URI_SOCKETTIMEOUTMS, static_cast<int32_t>(socket_timeout->count()));
  }
  Pool pool(mongoc_client_pool_new_with_error(uri.get(), &err));
  if (!pool) return {nullptr, ToError(err)};
  // Version 2 reports server errors under MONGOC_ERROR_SERVER, the domain ToError tests for. It
  // has to be set before the first client is popped.
  mongoc_client_pool_set_error_api(pool.get(), MONGOC_ERROR_API_VERSION_2);
  return {std::shared_ptr<ClientPool>(new ClientPool(std::move(uri), std::move(pool))), {}};
}

lib_util::Error PingWithin(const std::string& uri_text,
                           std::chrono::milliseconds budget,
                           std::optional<std::chrono::milliseconds> reply_wait) {
  auto [pool, err] = ClientPool::Create(uri_text, budget, reply_wait);
  if (err) return err;
  // The temporary Entry gives its client back before the local pool is released on return.
  return pool->Acquire().Ping(/*primary=*/true);
}

Entry ClientPool::Acquire() {
  return Entry(shared_from_this(), mongoc_client_pool_pop(pool_.get()));
}

}  // namespace data_save::mongo
