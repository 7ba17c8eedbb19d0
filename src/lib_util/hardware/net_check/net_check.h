// The server check: whether a host name resolves, asked of the system's
// name-resolution program (settings().nslookup_program, "/usr/bin/nslookup")
// through the command layer. Only the name is resolved; no packet goes to the
// host itself.
//
// Stateless; safe to call from several threads at once.
#pragma once

#include <string>

namespace net_check {

// True exactly when the program, run with "-retry=1", "-timeout=1" and `ip`
// (a host name or an address) in this order, started and ended with exit
// status 0; its output is discarded. A text that is not a host name or an
// address (empty, beginning with "-", or holding any character other than
// letters, digits, ".", "-", "_" and ":") is never visible and runs nothing,
// so no value can reach the program as an option.
bool IsHostVisible(const std::string& ip);

}  // namespace net_check
