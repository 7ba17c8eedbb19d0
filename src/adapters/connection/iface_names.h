// The four name tables of the connection package: the box's interfaces, the
// connection types, the DHCP on/off words and the address methods. Each maps
// an IfaceName key to its name; the interface keys are also the positions of
// the stanzas in the box's interfaces file ("lo", "eth0", "eth1", "wlan0").
//
// Built before main and never changed: safe to read from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace connection {

using IfaceName = std::int8_t;

struct IfaceNameString {
  std::string Name;
};

// ifaceString keys.
inline constexpr IfaceName NET_LO = 0;     // "lo"
inline constexpr IfaceName NET_ETH0 = 1;   // "eth0", the cards' local network
inline constexpr IfaceName NET_ETH1 = 2;   // "eth1", Ethernet uplink
inline constexpr IfaceName NET_WLAN0 = 3;  // "wlan0", Wi-Fi uplink
inline constexpr IfaceName NET_PPP0 = 4;   // "ppp0", 4G uplink

// ConnectionType keys: the values of the controller's ConnectionType.
inline constexpr IfaceName ETHERNET = 0;  // "ethernet"
inline constexpr IfaceName WIFI = 1;      // "wifi"
inline constexpr IfaceName FOURG = 2;     // "4g"
inline constexpr IfaceName NONE = 3;      // "none"

// DchpOnOff keys: "on" and "off" are the values of the controller's Dhcp.
inline constexpr IfaceName ON = 0;     // "on"
inline constexpr IfaceName OFF = 1;    // "off"
inline constexpr IfaceName OTHER = 2;  // "other"

// DhcpStaticOrNot keys. Not the interfaces file's address methods, which
// share the names (netifaces::STATIC is 2): this package names those with
// their namespace.
inline constexpr IfaceName STATIC = 0;  // "STATIC"
inline constexpr IfaceName DHCP = 1;    // "DHCP"

using NameTable = std::map<IfaceName, IfaceNameString>;

extern const NameTable ifaceString;
extern const NameTable ConnectionType;
extern const NameTable DchpOnOff;
extern const NameTable DhcpStaticOrNot;

}  // namespace connection
