/*
 * Lays the caller's settings over the defaults and runs a local reader on the file they name, then
 * hands its adapters and path back in a fresh set. A constant table beside it holds the rules for
 * the adapter values.
 */
#include "lib_util/hardware/netifaces/netifaces.h"

#include <utility>

namespace netifaces {
namespace {

const Options& Defaults() {
  static const Options defaults = {{"path", "/etc/network/interfaces"}};
  return defaults;
}

}  // namespace

InterfaceSet Parse(const Options& options) {
  Options settings = Defaults();
  for (const auto& [name, value] : options) settings[name] = value;

  InterfacesReader reader;
  // The lookup cannot fail: the defaults supply "path", and the overlay replaces or adds entries
  // but erases none.
  reader.filePath = settings.at("path");

  InterfaceSet set;
  set.Adapters = reader.ParseInterfaces();
  set.InterfacesPath = std::move(reader.filePath);
  return set;
}

const std::map<std::string, valueValidator> valueValidators = {
    {"hotplug", {"bool", false, {}}},
    {"auto", {"bool", false, {}}},
    {"name", {"", true, {}}},
    {"address", {"IP", false, {}}},
    {"netmask", {"IP", false, {}}},
    {"network", {"IP", false, {}}},
    {"broadcast", {"IP", false, {}}},
    {"gateway", {"IP", false, {}}},
    {"wpa-ssid", {"", false, {}}},
    {"wpa-psk", {"", false, {}}},
    {"source", {"", false, {"dhcp", "static", "loopback", "manual", "ppp"}}},
    {"addrFam", {"", false, {"inet", "inet6"}}},
};

}  // namespace netifaces
