// The alert sender's options as a flag set, shared by the option-parser
// tests: "-h" is the host, so it is no help switch.
#pragma once

#include <string>

#include "lib_util/flags/flag_set.h"

namespace lib_util_test {

struct AlarmOptions {
  lib_util::flags::FlagSet set{"alarmpush"};
  const std::string* host = set.String("h", "localhost", "Database host IP address");
  const std::string* db = set.String("d", "glacette_db", "Database name");
  const bool* verbose = set.Bool("v", false, "Show verbose comments");

  std::string Values() const {
    return "h=" + *host + " d=" + *db + " v=" + (*verbose ? "true" : "false");
  }
};

}  // namespace lib_util_test
