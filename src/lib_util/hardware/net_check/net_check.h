// The server check: whether the server's host is known, asked of the system's
// name-resolution program (settings().nslookup_program, "/usr/bin/nslookup")
// through the command layer. Only the name is resolved; no packet goes to the
// host itself.
//
// Stateless; safe to call from several threads at once.
#pragma once

#include <string>

namespace net_check {

// The host part of a server setting: a scheme ("tcp://", "mqtt://",
// "ssl://", any "<letters>://"), user information ("user:pass@"), a path
// after the host and a port (":1883") are taken off, and the brackets of an
// IPv6 literal ("[fd00::1]:8883" -> "fd00::1"). A bare IPv6 literal keeps
// its colons. Answers the text left, which may be empty or still no host
// name (IsHostVisible checks it).
std::string HostPart(const std::string& server);

// Whether `ip`'s host (HostPart) counts as resolved.
// - An IPv4 or IPv6 literal needs no resolution: true, and nothing is run
//   (a lookup would be a reverse lookup, which private addresses fail).
// - A host name (labels of letters, digits, "-" and "_" joined by ".", at
//   most 253 characters, not beginning with "-"): true exactly when the
//   program, run with "-retry=1", "-timeout=1" and the name as one argument,
//   in this order, started and ended with exit status 0; its output is
//   discarded.
// - Anything else (empty, an option-like word, a blank, a shell character, a
//   port that is not a number): false, nothing run and one error line logged
//   (without the text, which may hold a password). No part of `ip` other than
//   the checked name ever reaches the command line.
bool IsHostVisible(const std::string& ip);

}  // namespace net_check
