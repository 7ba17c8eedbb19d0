/*
 * Turns address text into a value or an error, and an adapter into one line of log text.
 */
#include "lib_util/hardware/netifaces/network_adapter.h"

#include "lib_util/log/value_text.h"

namespace netifaces {

lib_util::Result<IP> NetworkAdapter::validateIP(std::string_view text) {
  IP ip = IP::Parse(text);
  // IP::Parse reports failure only as the empty value; the error made here lets parseDetails keep
  // the field's earlier address.
  if (ip.empty()) return {IP(), lib_util::Error("invalid IP address")};
  return {ip, lib_util::Error()};
}

std::string LogText(const NetworkAdapter& a, bool plus) {
  using lib_util::log::ValueText;
  std::string out = "{";
  bool first = true;
  auto field = [&](const char* name, const std::string& value) {
    if (!first) out += ' ';
    first = false;
    if (plus) {
      out += name;
      out += ':';
    }
    out += value;
  };
  field("Name", a.Name);
  field("Hotplug", ValueText(a.Hotplug));
  field("Auto", ValueText(a.Auto));
  field("Address", ValueText(a.Address));
  field("Netmask", ValueText(a.Netmask));
  field("Network", ValueText(a.Network));
  field("Broadcast", ValueText(a.Broadcast));
  field("Gateway", ValueText(a.Gateway));
  field("AddrSource", ValueText(static_cast<int>(a.AddrSource)));
  field("AddrFamily", ValueText(static_cast<int>(a.AddrFamily)));
  field("WifiSSID", a.WifiSSID);
  // The mask has a fixed length, so the log tells that a key is set but not how long it is.
  field("WifiPASSWD", a.WifiPASSWD.empty() ? std::string() : std::string("********"));
  return out + "}";
}

}  // namespace netifaces
