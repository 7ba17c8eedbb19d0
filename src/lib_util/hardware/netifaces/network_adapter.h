// NetworkAdapter: one "iface" stanza of the interfaces file, with the two
// enumerations of its method and family.
//
// Plain values: copying copies everything; safe to share read-only between
// threads. The Wi-Fi key never appears in a log text: LogText masks it.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "lib_util/error.h"
#include "lib_util/hardware/netifaces/ip.h"

namespace netifaces {

// Address method of a stanza, the last word of its "iface" line; 0 means not set.
// Not the keys of connection::DhcpStaticOrNot, which share the names
// (connection::STATIC is 0).
enum AddrSource : int {
  DHCP = 1,      // "dhcp"
  STATIC = 2,    // "static"
  LOOPBACK = 3,  // "loopback"
  MANUAL = 4,    // "manual"
  PPP = 5,       // "ppp"
};

// Address family of a stanza, the third word of its "iface" line; 0 means not set.
enum AddrFamily : int {
  INET = 1,   // "inet"
  INET6 = 2,  // "inet6"
};

struct NetworkAdapter {
  std::string Name;
  bool Hotplug = false;  // an "allow-hotplug" line names it
  bool Auto = false;     // an "auto" line names it
  IP Address;
  IP Netmask;
  IP Network;
  IP Broadcast;
  IP Gateway;
  netifaces::AddrSource AddrSource{};  // 0 when the method word is missing or unknown
  netifaces::AddrFamily AddrFamily{};  // 0 when the family word is missing or unknown
  std::string WifiSSID;
  std::string WifiPASSWD;  // secret: masked in log texts

  // Parses an IPv4 dotted-decimal or IPv6 text address. Success: the address
  // and an empty error. Anything else, a prefix length ("10.0.0.5/24")
  // included: the empty address and the error "invalid IP address".
  static lib_util::Result<IP> validateIP(std::string_view text);
};

// Log text of an adapter, fields in order: "{v1 v2 ...}", or with plus
// "{Name:v1 Hotplug:v2 ...}". A non-empty WifiPASSWD shows as "********".
std::string LogText(const NetworkAdapter& a, bool plus);

}  // namespace netifaces
