// alarmpush: queues a pending message for every stored alarm that has none,
// so the controller's publisher sends them all again.
//
//   alarmpush [-h host] [-d database] [-v]
//   alarmpush -version
//
// Exit status (also in the usage text): 0 when every alarm that needed a
// pending message has one, 1 when the database cannot be reached or the pass
// logged a failure, 2 for bad options. -version (or --version) prints the
// package and version on standard output and exits with 0.
#include <iostream>
#include <sstream>

#include "adapters/data_save/init_database.h"
#include "alert_sender.h"
#include "lib_util/flags/command_line.h"
#include "lib_util/log/logger.h"
#include "version.h"

namespace lg = lib_util::log;

namespace {

// Follows the options in the usage text.
constexpr const char* kExitStatus =
    "Exit status:\n"
    "  0\tthe pass ended and every alarm that needed a pending message has one\n"
    "  1\tthe database could not be reached, or the pass logged a failure: the alarms or\n"
    "   \tthe pending messages could not be listed, or an alarm's message was refused or\n"
    "   \tnot saved\n"
    "  2\tbad options\n";

}  // namespace

int main(int argc, char** argv) {
  lib_util::flags::FlagSet flags(argc > 0 ? argv[0] : "alarmpush");
  const std::string* host = flags.String("h", "localhost", "Database host IP address");
  const std::string* database = flags.String("d", "glacette_db", "Database name");
  const bool* verbose = flags.Bool("v", false, "Show verbose comments");
  const bool* version = flags.Bool("version", false, "Print the version and exit");
  std::ostringstream usage;
  if (auto status = lib_util::flags::ParseCommandLine(flags, argc, argv, usage)) {
    std::cerr << usage.str() << kExitStatus << std::flush;
    return *status;
  }
  if (*version) {
    std::cout << "alarmpush (" CTL_PACKAGE_NAME ") " CTL_VERSION "\n" << std::flush;
    return 0;
  }
  if (*verbose) lg::SetLevel(lg::Level::Debug);

  lg::Info("Starting Alert Sender - putting all alarms in pending messages");
  // Ends the process itself when the database cannot be reached.
  auto persistence =
      data_save::InitDatabaseMongo(*host, *database, data_save::DatabaseOptions::FailFast());
  bool all_saved = alarmpush::processAllAlarms(*persistence);
  lg::Info("Alert sender finished");
  return all_saved ? 0 : 1;
}
