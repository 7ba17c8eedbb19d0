// The connection status of the controller: which interface carries the
// default route, its IPv4 address, mask and hardware address, whether the
// remote server's name resolves, the connection type, whether the interface
// uses DHCP, and, on 4G, the modem's identity and signal; all written into the
// controller record.
//
// System information comes from the route program (settings().route_program)
// run through ExecuteCommand, the interface list (iface_list::Current()), the
// server check (net_check::IsHostVisible) and the interfaces file
// (settings().interfaces_path). Nothing is kept between calls.
//
// Thread-safety: the functions keep no state and may run on several threads,
// but StartConnection is a read-modify-write of the one controller record
// without a lock: a change made by another writer between its read and its
// write is overwritten.
#pragma once

#include <string>
#include <tuple>
#include <utility>

#include "lib_util/error.h"
#include "lib_util/settings.h"
#include "uses_cases/interfaces/modem_interface.h"
#include "uses_cases/interfaces/persistence.h"

namespace connection {

// The host name of the remote (MQTT) server whose name resolution counts as
// "connected": the deployment setting settings().server_address. Empty (the
// default) means the MqttHost of the controller record being refreshed.
inline std::string& vexmoraServerAdress() { return lib_util::settings().server_address; }

// Refreshes the connection fields of the controller record (IpAddress,
// MacAddress, Mask, ConnectionStatus, ConnectionMessage, ConnectionType, Dhcp,
// IMSI, CCID, Level) and saves the whole record; the other fields are written
// back as read. `modem` may be null (logged; the 4G fields are then left as
// stored). On 4G a modem answer that carries an error (Err) stores the
// record as not connected with empty IMSI and CCID and level 0, and logs the
// error: none of the values from before the failed read is stored. A stored
// type "none" runs no program and saves "not connected" with "0.0.0.0"
// addresses. No default route, or a route program that fails, saves "not
// connected" (the reason logged) and leaves the addresses, the type, Dhcp and
// the 4G fields as stored; nothing else is run. A record that cannot be read
// (none stored, or any other error of GetController) is neither refreshed nor
// saved: one error line is logged and no program runs. A failed save is
// logged, not answered.
void StartConnection(interfaces::Persistence& persistence, interface_4g::ModemHandle modem);

// The IPv4 address (dotted), the hardware address ("aa:bb:...") and the
// network mask (lower-case hexadecimal, "ffffff00") of `iface`, which must be
// "eth1", "ppp0" or "wlan0": any other name answers four empty results. The
// address and mask are those of the interface's first IP address when it is
// IPv4 (also held in IPv6 form), else empty. Interface not found: the error
// (logged), with the address and mask found. No or unparsable hardware
// address: logged, the hardware address empty and no error.
lib_util::ResultTuple<std::string, std::string, std::string> getCurrentCnxInfos(
    const std::string& iface);

// Whether the server `serverHost` resolves (net_check::IsHostVisible):
// (true, "") and an info line "Vexmora Server is alive OK"; otherwise (false,
// the translation of "Vexmora Server NOT found, please check"). An empty host
// is not reachable and runs nothing. `localIpAdress` is not used.
std::pair<bool, std::string> checkNetwork(const std::string& localIpAdress,
                                          const std::string& serverHost);

// The interface of the first default route in the route program's table (the
// eighth column of the first line holding "default" that has eight columns),
// or empty: no such line, or the program failed.
std::string defaultInterfaceUsed();

// Whether the box's interfaces file (settings().interfaces_path) has DHCP on
// `iface`: "on" for the method dhcp, "off" for static, else "". The stanza is
// taken by position: the third for "eth1", the fourth for "wlan0"; any other
// interface, a file without that stanza, or a missing file answers "".
std::string getDhcpOrStatic(const std::string& iface);

// The dotted form of a hexadecimal mask text: pairs of hexadecimal digits are
// read from the start up to the first pair that is not one; with at least
// four bytes, the first four as decimal numbers joined by "." ("ffff0000" ->
// "255.255.0.0"); otherwise "".
std::string maskFromHex(const std::string& hex);

}  // namespace connection
