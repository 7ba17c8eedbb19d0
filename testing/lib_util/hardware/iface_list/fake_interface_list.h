// FakeInterfaceList: a test list of network interfaces. While one exists it is
// the list in use (iface_list::Current()), so code under test sees the
// interfaces the test gave and never the machine's; its destructor puts the
// system list back. One at a time.
//
//   iface_list::FakeInterfaceList list;
//   list.Add("eth1", {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}, {{"10.1.2.3", "255.255.0.0"}});
//   list.Add("ppp0", {}, {{"100.64.0.7", "255.255.255.255"}});  // no hardware address
//   ... code under test ...
//
// Thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib_util/error.h"
#include "lib_util/hardware/iface_list/iface_list.h"

namespace iface_list {

class FakeInterfaceList {
 public:
  FakeInterfaceList();
  ~FakeInterfaceList();
  FakeInterfaceList(const FakeInterfaceList&) = delete;
  FakeInterfaceList& operator=(const FakeInterfaceList&) = delete;

  // Adds the interface `name` (replacing one of that name) with its hardware
  // address (empty: none) and its addresses in order, each as an address text
  // and a mask text of the same family ({"10.1.2.3", "255.255.0.0"},
  // {"fe80::1", "ffff:ffff:ffff:ffff::"}). A text that does not parse aborts
  // the test program: a fixture mistake.
  void Add(const std::string& name,
           std::vector<std::uint8_t> hardwareAddr,
           const std::vector<std::pair<std::string, std::string>>& addrs);

  // From now on Addrs fails with `err` (empty: succeeds again).
  void SetListError(lib_util::Error err);

  // Number of calls of Addrs and of InterfaceByName so far.
  int Calls() const;

 private:
  struct State;
  class List;
  std::shared_ptr<State> state_;
};

}  // namespace iface_list
