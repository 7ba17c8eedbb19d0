/*
 * Keeps the meter tables as statics inside functions, each built by the first call and handed out
 * by reference. Start-up code of other source files can therefore call them in whatever order it
 * runs. The lambda at the end calls the four functions once, which builds the tables not yet used
 * by then.
 */
#include "adapters/energy_PE6/energy_pe6.h"

namespace energy_PE6 {

const std::map<DevPE6, std::string>& DevPE6ToIpAddress() {
  static const std::map<DevPE6, std::string> table = {
      {PE6_1, "192.168.100.211"},
      {PE6_2, "192.168.100.212"},
      {PE6_3, "192.168.100.213"},
      {PE6_4, "192.168.100.214"},
  };
  return table;
}

const std::map<std::string, int>& TiNumber() {
  static const std::map<std::string, int> table = {{"T1", 1}, {"T2", 2}, {"T3", 3}};
  return table;
}

const std::map<std::string, uint8_t>& ModeCorresponding() {
  static const std::map<std::string, uint8_t> table = {
      {"MODE_SINGLEPHASE", 1},
      {"MODE_THREEPHASE_PLUS_N", 2},
      {"MODE_THREEPHASE_BALANCED_PLUS_N", 3},
      {"MODE_THREEPHASE", 4},
      {"MODE_THREEPHASE_BALANCED", 5},
  };
  return table;
}

// The reference is not const: callers write to the one shared map, and reading a missing key with
// operator[] adds an entry.
std::map<std::string, lib_util::Instant>& LastTimeResetEnergyActive() {
  static std::map<std::string, lib_util::Instant> map;
  return map;
}

namespace {

// Package start-up: every table is in place before main runs.
[[maybe_unused]] const bool kStarted = [] {
  DevPE6ToIpAddress();
  TiNumber();
  ModeCorresponding();
  LastTimeResetEnergyActive();
  return true;
}();

}  // namespace

}  // namespace energy_PE6
