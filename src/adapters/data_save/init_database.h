// Opening the controller's database: InitDatabaseMongo and its options. A
// program that only uses the store includes this and the persistence
// interface; the MongoDB adapter and the encoding engine stay behind it.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "apis/global_persistence.h"

namespace data_save {

// Time allowed for connecting and finding the server (the first ping's
// reply has kReplyBudget).
inline constexpr std::chrono::milliseconds kConnectBudget{2000};

// How long a bounded request waits for the server's reply: the ping of the
// connection step, and every request of a fail-fast context. alarmpush's
// largest request is a group of 1000 replace-one upserts of pending messages
// (about 100 kB): the development database (a Java stand-in, much slower than
// MongoDB) answered it in 2 to 3 s on a busy 2-core machine, and 10 s leaves
// room for a box whose flash storage is slow or busy. A server that
// stalls mid-pass (connection open, no reply) thus ends the pass about 10 s
// later.
inline constexpr std::chrono::milliseconds kReplyBudget{10000};

// How the requests that follow the connection step wait for the server.
struct DatabaseOptions {
  // Unset (the default): as the driver does by default, so a long-running
  // process rides out a restart or a stall of the server of up to 30 s. Set:
  // every request gives up when no server answers within this time.
  std::optional<std::chrono::milliseconds> request_budget;
  // Unset (the default): a request sent waits for its reply as long as the
  // driver does by default (5 minutes). Set: it fails after this time without
  // a reply, and the connection is closed.
  std::optional<std::chrono::milliseconds> reply_wait;

  // For a program that must end soon after losing the server (one pass, then
  // exit): every request gives up after 2 s without a server and after
  // kReplyBudget without a reply, so a server lost or stalled mid-pass
  // ends the pass within seconds instead of each request waiting.
  static DatabaseOptions FailFast() {
    return DatabaseOptions{std::chrono::milliseconds{2000}, kReplyBudget};
  }
};

// Connects to "mongodb://" + host + ":27017" and pings it with read
// preference primary, both within 2 seconds, the ping's reply within
// kReplyBudget (so a server that accepts the connection and never answers
// fails the step too), logs "DATABASE CONNECTED", creates what is missing and
// answers the context, whose later requests wait as `options` says. On any
// failure of the connection step it logs the client's error at fatal level and
// ends the process with status 1: it never answers an absent value.
std::shared_ptr<apis::GlobalPersistence> InitDatabaseMongo(const std::string& host,
                                                           const std::string& database,
                                                           const DatabaseOptions& options);
// The same with the default options.
std::shared_ptr<apis::GlobalPersistence> InitDatabaseMongo(const std::string& host,
                                                           const std::string& database);

}  // namespace data_save
