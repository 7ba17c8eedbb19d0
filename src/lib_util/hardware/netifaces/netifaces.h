// Reading the controller's network configuration file (interfaces-file
// format, "/etc/network/interfaces" by default) into NetworkAdapter records,
// one per "iface" stanza in file order. Callers pick adapters by position, so
// the order and the one-record-per-stanza rule are part of the contract.
//
// Parse reads the file afresh on each call and keeps nothing between calls;
// concurrent calls are safe. valueValidators is filled before main and never
// changed, so it is safe to read from any thread.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "lib_util/hardware/netifaces/interfaces_reader.h"
#include "lib_util/hardware/netifaces/network_adapter.h"

namespace netifaces {

// The result of Parse. The reader's own fields stay empty.
struct InterfaceSet : InterfacesReader {
  std::string InterfacesPath;            // the path that was read
  std::vector<NetworkAdapter> Adapters;  // one per "iface" line, in file order
};

// Named settings of Parse, applied over the defaults. The one setting read
// is "path" (default "/etc/network/interfaces"); other names are ignored.
using Options = std::map<std::string, std::string>;

// Reads the file named by the "path" setting. Never fails: a missing or
// unreadable file gives an empty Adapters list.
InterfaceSet Parse(const Options& options = {});

// The rule on one adapter value.
struct valueValidator {
  std::string Type;  // "bool", "IP", or empty for free text
  bool Required = false;
  std::vector<std::string> In;  // allowed words; empty for any
};

// The rule of each adapter value, keyed by value name ("name", "address",
// "source", "addrFam", ...). The reader does not look it up; its checks agree
// with it.
extern const std::map<std::string, valueValidator> valueValidators;

}  // namespace netifaces
