// Shared pieces of the connection tests: fixture paths, a file reader, and the
// hardware addresses of the interface doubles.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "support/settings.h"

namespace connection_test {

inline std::string Fixture(const std::string& name) {
  return std::string(CTL_SOURCE_DIR) + "/tests/adapters/connection/fixtures/" + name;
}

inline std::string ReadFixture(const std::string& name) {
  std::ifstream f(Fixture(name), std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  if (s.str().empty()) std::abort();  // a fixture mistake
  return s.str();
}

// The hardware addresses of the interface doubles.
inline const std::vector<std::uint8_t> kEth1Mac = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
inline const std::vector<std::uint8_t> kWlanMac = {0xb8, 0x27, 0xeb, 0x0a, 0xff, 0x01};

}  // namespace connection_test
