// The interfaces-file fixtures and a one-line description of a parsed
// adapter, shared by the reader and parser tests.
#pragma once

#include <string>

#include "lib_util/hardware/netifaces/netifaces.h"

namespace lib_util_test {

using netifaces::NetworkAdapter;

inline const std::string kFixtures =
    std::string(CTL_SOURCE_DIR) + "/tests/lib_util/hardware/netifaces/fixtures/";

inline std::string FamilyWord(int f) {
  switch (f) {
    case 1:
      return "inet";
    case 2:
      return "inet6";
  }
  return "fam?" + std::to_string(f);
}

inline std::string SourceWord(int s) {
  switch (s) {
    case 1:
      return "dhcp";
    case 2:
      return "static";
    case 3:
      return "loopback";
    case 4:
      return "manual";
    case 5:
      return "ppp";
  }
  return "src?" + std::to_string(s);
}

// "name family method [auto] [hotplug] [key=value...]", set values only; an
// empty name shows as "".
inline std::string Describe(const NetworkAdapter& a) {
  std::string out = a.Name.empty() ? "\"\"" : a.Name;
  out += " " + FamilyWord(a.AddrFamily) + " " + SourceWord(a.AddrSource);
  if (a.Auto) out += " auto";
  if (a.Hotplug) out += " hotplug";
  auto ip = [&](const char* key, const netifaces::IP& v) {
    if (!v.empty()) out += std::string(" ") + key + "=" + v.String();
  };
  ip("address", a.Address);
  ip("netmask", a.Netmask);
  ip("network", a.Network);
  ip("broadcast", a.Broadcast);
  ip("gateway", a.Gateway);
  if (!a.WifiSSID.empty()) out += " wpa-ssid=" + a.WifiSSID;
  if (!a.WifiPASSWD.empty()) out += " wpa-psk=" + a.WifiPASSWD;
  return out;
}

}  // namespace lib_util_test
