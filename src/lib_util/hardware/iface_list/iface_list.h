// The operating system's list of network interfaces, as the connection status
// reads it: the IP addresses of an interface with their masks, and an
// interface's hardware address, both by name.
//
// Code reads the list through Current(), so tests put a list of their own in
// place (the FakeInterfaceList of the controller_testing library) and never
// depend on the machine's interfaces. The system list reads the system afresh
// on each call and keeps nothing.
//
// Thread-safe: the system list and Current()/SetForTest may be used from any
// thread; a caller keeps the list it got until it lets it go.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib_util/error.h"

namespace iface_list {

// One IP address of an interface and its network mask, as bytes: 4 for an
// IPv4 address, 16 for an IPv6 one; the mask has the address's length.
struct IPNet {
  std::vector<std::uint8_t> IP;
  std::vector<std::uint8_t> Mask;

  friend bool operator==(const IPNet&, const IPNet&) = default;
};

// An interface found by name.
struct Interface {
  int Index = 0;  // the system's interface index
  std::string Name;
  std::vector<std::uint8_t> HardwareAddr;  // empty when it has none (a PPP link)
};

class InterfaceList {
 public:
  virtual ~InterfaceList() = default;

  // The IP addresses of the interface `name`, in the system's order;
  // link-layer entries are not addresses. An interface without an address, or
  // no interface of that name: an empty list and no error. Error: the system
  // list could not be read.
  virtual lib_util::Result<std::vector<IPNet>> Addrs(const std::string& name) = 0;

  // The interface `name`. Not found: an empty record and the error
  // "no such network interface: <name>"; a failure to read the system list:
  // an empty record and that error.
  virtual lib_util::Result<Interface> InterfaceByName(const std::string& name) = 0;
};

// The list in use: the system's, unless a test put another in place.
std::shared_ptr<InterfaceList> Current();

// The system's own list (getifaddrs, if_nametoindex), whatever is in place.
std::shared_ptr<InterfaceList> SystemList();

// Puts `list` in place of the system list; null restores the system list.
void SetForTest(std::shared_ptr<InterfaceList> list);

// Text of a hardware address: two lower-case hexadecimal digits per byte,
// separated by ":" ("00:1a:2b:3c:4d:5e"); "" for no address.
std::string HardwareAddrString(const std::vector<std::uint8_t>& addr);

// Parses a hardware address written as HardwareAddrString writes it, of 6, 8
// or 20 bytes (EUI-48, EUI-64, IP over InfiniBand). Success: the bytes and no
// error. Anything else (an empty text included): no bytes and the error
// "address <text>: invalid MAC address".
lib_util::Result<std::vector<std::uint8_t>> ParseMAC(const std::string& text);

}  // namespace iface_list
