#include "adapters/connection/connection_status.h"

#include <cstdint>
#include <sstream>
#include <vector>

#include "adapters/connection/execute_command.h"
#include "adapters/connection/iface_names.h"
#include "languages/language/language.h"
#include "lib_util/hardware/iface_list/iface_list.h"
#include "lib_util/hardware/net_check/net_check.h"
#include "lib_util/hardware/netifaces/netifaces.h"
#include "lib_util/hex.h"
#include "lib_util/log/logger.h"

namespace connection {

namespace log = lib_util::log;
using languages::language::T;

namespace {

const std::string& NameOf(const NameTable& table, IfaceName key) { return table.at(key).Name; }

// The four bytes of an IPv4 address, also one held in IPv6 form
// (::ffff:a.b.c.d); empty for any other address.
std::vector<std::uint8_t> To4(const std::vector<std::uint8_t>& ip) {
  if (ip.size() == 4) return ip;
  if (ip.size() != 16) return {};
  for (int i = 0; i < 10; ++i) {
    if (ip[i] != 0) return {};
  }
  if (ip[10] != 0xff || ip[11] != 0xff) return {};
  return {ip.begin() + 12, ip.end()};
}

std::string Dotted(const std::vector<std::uint8_t>& b) {
  std::string out;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i > 0) out += '.';
    out += std::to_string(b[i]);
  }
  return out;
}

// The host whose name resolution counts as connected: the setting, or else
// the record's MQTT host.
std::string ServerHost(const entities::ControllerConfig& controller) {
  const std::string& setting = vexmoraServerAdress();
  return setting.empty() ? controller.MqttHost : setting;
}

// The interface of the first default route in the route program's table
// (empty when there is none), or the error of a route program that failed.
lib_util::Result<std::string> defaultRoute() {
  auto [output, err] = ExecuteCommand(lib_util::settings().route_program, {});
  if (err) return {"", err};
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find("default") == std::string::npos) continue;
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string w; words >> w;) fields.push_back(w);
    if (fields.size() >= 8) return {fields[7], {}};
  }
  return {"", {}};
}

// Refreshes the connection fields of `controller` from `iface`, the interface
// of the default route.
void refreshFrom(const std::string& iface,
                 entities::ControllerConfig& controller,
                 const interface_4g::ModemHandle& modem) {
  auto [ip, mac, mask, cnxErr] = getCurrentCnxInfos(iface);
  lib_util::IgnoreError(cnxErr, "already logged; the fields found are used all the same");
  controller.Device.IpAddress = ip;
  controller.Device.MacAddress = mac;
  controller.Mask = maskFromHex(mask);

  auto [reachable, message] = checkNetwork(ip, ServerHost(controller));
  (void)message;
  controller.ConnectionStatus = reachable;
  controller.ConnectionMessage = T(reachable ? "Connected" : "Not connected");
  if (reachable) {
    if (iface == NameOf(ifaceString, NET_ETH1)) {
      controller.ConnectionType = NameOf(ConnectionType, ETHERNET);
    } else if (iface == NameOf(ifaceString, NET_WLAN0)) {
      controller.ConnectionType = NameOf(ConnectionType, WIFI);
    } else {
      controller.ConnectionType = NameOf(ConnectionType, FOURG);
    }
  }
  controller.Dhcp = getDhcpOrStatic(iface);

  if (controller.ConnectionType == NameOf(ConnectionType, FOURG)) {
    if (!modem) {
      log::Warn("Connection status: no 4G modem, its identity and signal not refreshed");
    } else if (interface_4g::Interface4GStatus status = modem->GetSignalInfo(); status.Err) {
      // The fields of a failed read are the modem's values from before:
      // none of them is stored, and the link counts as down.
      log::Error("Connection status: the 4G modem did not answer: " + status.Err.message());
      controller.ConnectionStatus = false;
      controller.ConnectionMessage = T("Not connected");
      controller.IMSI.clear();
      controller.CCID.clear();
      controller.Level = 0;
    } else {
      controller.IMSI = status.IMSI;
      controller.CCID = status.CCID;
      controller.Level = status.Level;
    }
  }
}

}  // namespace

void StartConnection(interfaces::Persistence& persistence, interface_4g::ModemHandle modem) {
  auto [controller, err] = persistence.GetController();
  if (err) {
    // Saving a record that was not read whole would overwrite the stored
    // configuration (or create a controller made of connection fields only).
    log::Error("Connection status not refreshed, the controller record cannot be read: " +
               err.message());
    return;
  }

  if (controller.ConnectionType == NameOf(ConnectionType, NONE)) {
    controller.ConnectionStatus = false;
    controller.ConnectionMessage = T("Not connected");
    controller.Device.IpAddress = "0.0.0.0";
    controller.Device.MacAddress = "0.0.0.0";
    controller.Mask = "0.0.0.0";
  } else if (auto [iface, route_err] = defaultRoute(); !iface.empty()) {
    refreshFrom(iface, controller, modem);
  } else {
    // No way out of the box: not connected, whatever an earlier check
    // stored. The addresses, the type and Dhcp, which nothing measured
    // here, stay as stored.
    if (route_err) {
      log::Error("Connection status: not connected, the routing table cannot be read: " +
                 route_err.message());
    } else {
      log::Warn("Connection status: not connected, no default route");
    }
    controller.ConnectionStatus = false;
    controller.ConnectionMessage = T("Not connected");
  }

  if (lib_util::Error save_err = persistence.SaveController(controller)) {
    log::Error("Connection status not saved: " + save_err.message());
  }
}

lib_util::ResultTuple<std::string, std::string, std::string> getCurrentCnxInfos(
    const std::string& iface) {
  if (iface != NameOf(ifaceString, NET_ETH1) && iface != NameOf(ifaceString, NET_PPP0) &&
      iface != NameOf(ifaceString, NET_WLAN0)) {
    return {"", "", "", {}};
  }
  auto list = iface_list::Current();

  std::string ip;
  std::string mask;
  auto [addrs, list_err] = list->Addrs(iface);
  if (!list_err && !addrs.empty()) {
    const iface_list::IPNet& first = addrs.front();
    if (std::vector<std::uint8_t> v4 = To4(first.IP); !v4.empty()) {
      ip = Dotted(v4);
      log::Info("Current IP address : " + ip);
      // The mask of an address held in IPv6 form covers its last four bytes.
      std::vector<std::uint8_t> m = first.Mask;
      if (m.size() == 16) m.erase(m.begin(), m.begin() + 12);
      mask = lib_util::HexText(m);
      log::Info(mask);
    }
  }

  auto [ifc, err] = list->InterfaceByName(iface);
  if (err) {
    log::Error(err.message());
    return {ip, "", mask, err};
  }
  std::string hw = iface_list::HardwareAddrString(ifc.HardwareAddr);
  log::Info("Hardware name : " + ifc.Name);
  log::Info("MAC address : " + hw);

  std::string mac;
  auto [parsed, parse_err] = iface_list::ParseMAC(hw);
  if (parse_err) {
    log::Error("No able to parse MAC address : " + parse_err.message());
  } else {
    mac = iface_list::HardwareAddrString(parsed);
  }
  log::Info("Physical hardware address :" + mac);
  return {ip, mac, mask, {}};
}

std::pair<bool, std::string> checkNetwork(const std::string& /*localIpAdress*/,
                                          const std::string& serverHost) {
  if (net_check::IsHostVisible(serverHost)) {
    log::Info("Vexmora Server is alive OK");
    return {true, ""};
  }
  return {false, T("Vexmora Server NOT found, please check")};
}

std::string defaultInterfaceUsed() { return defaultRoute().first; }

std::string getDhcpOrStatic(const std::string& iface) {
  std::size_t index;
  if (iface == NameOf(ifaceString, NET_ETH1)) {
    index = NET_ETH1;
  } else if (iface == NameOf(ifaceString, NET_WLAN0)) {
    index = NET_WLAN0;
  } else {
    return "";
  }
  netifaces::InterfaceSet set = netifaces::Parse({{"path", lib_util::settings().interfaces_path}});
  if (set.Adapters.size() <= index) return "";
  switch (set.Adapters[index].AddrSource) {
    case netifaces::DHCP:
      return NameOf(DchpOnOff, ON);
    case netifaces::STATIC:
      return NameOf(DchpOnOff, OFF);
    default:
      return "";
  }
}

std::string maskFromHex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    int hi = lib_util::HexDigitValue(hex[i]);
    int lo = lib_util::HexDigitValue(hex[i + 1]);
    if (hi < 0 || lo < 0) break;
    bytes.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  if (bytes.size() < 4) return "";
  bytes.resize(4);
  return Dotted(bytes);
}

}  // namespace connection
