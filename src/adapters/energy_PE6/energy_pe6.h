// The energy meters of the box: their numbering, fixed addresses, current
// input names and wiring-mode codes, and the run-time map of when each
// meter's active energy was last reset.
//
// The constant tables are built once, before main runs (and on first use,
// whichever comes first), and never change: safe to read from any thread.
// LastTimeResetEnergyActive is shared run-time state with no lock of its own:
// code that shares it between threads guards it itself.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "lib_util/time/instant.h"

namespace energy_PE6 {

// The meters, 1 to 4; MAX_IP is one past the last.
enum DevPE6 : int {
  PE6_1 = 1,
  PE6_2 = 2,
  PE6_3 = 3,
  PE6_4 = 4,
  MAX_IP = 5,
};

// Fixed IPv4 address of each meter; no entry for 0 or MAX_IP.
const std::map<DevPE6, std::string>& DevPE6ToIpAddress();
// Number of a current input by name: "T1" 1, "T2" 2, "T3" 3.
const std::map<std::string, int>& TiNumber();
// Wiring-mode code by name ("MODE_SINGLEPHASE" 1 ... "MODE_THREEPHASE_BALANCED" 5).
const std::map<std::string, uint8_t>& ModeCorresponding();
// When the active energy was last reset, by key; empty at start.
std::map<std::string, lib_util::Instant>& LastTimeResetEnergyActive();

}  // namespace energy_PE6
