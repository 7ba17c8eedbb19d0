// Shared pieces of the connection tests: fixture paths, a file reader, the
// hardware addresses of the interface doubles, and the recorded runs as lines.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib_util/process/recording_runner.h"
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

// Each run as "program arg arg ...".
inline std::vector<std::string> Lines(const lib_util::process::RecordingRunner& runner) {
  std::vector<std::string> out;
  for (const auto& r : runner.Runs()) {
    std::string line = r.program;
    for (const auto& a : r.args) line += " " + a;
    out.push_back(line);
  }
  return out;
}

}  // namespace connection_test
