// alarmpush: queues a pending message for every stored alarm that has none,
// so the controller's publisher sends them all again.
//
//   alarmpush [-h host] [-d database] [-v]
//
// Exit status: 0 after the pass, 1 when the database cannot be reached,
// 2 for bad options.
#include <iostream>

#include "adapters/data_save/data_save_mongo.h"
#include "alert_sender.h"
#include "lib_util/flags/command_line.h"
#include "lib_util/log/logger.h"

namespace lg = lib_util::log;

int main(int argc, char** argv) {
  lib_util::flags::FlagSet flags(argc > 0 ? argv[0] : "alarmpush");
  const std::string* host = flags.String("h", "localhost", "Database host IP address");
  const std::string* database = flags.String("d", "glacette_db", "Database name");
  const bool* verbose = flags.Bool("v", false, "Show verbose comments");
  if (auto status = lib_util::flags::ParseCommandLine(flags, argc, argv, std::cerr)) {
    return *status;
  }
  if (*verbose) lg::SetLevel(lg::Level::Debug);

  lg::Info("Starting Alert Sender - putting all alarms in pending messages");
  // Fail fast: a server lost mid-pass ends the pass within seconds instead of
  // each request waiting for it.
  auto persistence = data_save::InitDatabaseMongo(
      *host, *database, data_save::DatabaseOptions{data_save::kFailFastBudget});
  if (!persistence) lg::Fatal("Failed to initialize database connection");
  alarmpush::processAllAlarms(*persistence);
  lg::Info("Alert sender finished");
  return 0;
}
