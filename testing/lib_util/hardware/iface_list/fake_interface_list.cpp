/*
 * Keeps the test's interfaces in one State, owned jointly by the fake and the List it installs.
 * Add and SetListError write to it, and the code under test reads it through List under the same
 * mutex. The State lives as long as either owner does, so a List that outlasts the fake still
 * reads valid data.
 */
#include "lib_util/hardware/iface_list/fake_interface_list.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstdlib>
#include <map>
#include <mutex>

namespace iface_list {

using lib_util::Error;

struct FakeInterfaceList::State {
  mutable std::mutex mu;
  std::map<std::string, Interface> interfaces;
  std::map<std::string, std::vector<IPNet>> addrs;
  Error list_err;
  int calls = 0;
};

class FakeInterfaceList::List : public InterfaceList {
 public:
  explicit List(std::shared_ptr<State> state) : state_(std::move(state)) {}

  lib_util::Result<std::vector<IPNet>> Addrs(const std::string& name) override {
    std::lock_guard<std::mutex> lock(state_->mu);
    ++state_->calls;
    // The call is counted before this check, so failed calls count too. InterfaceByName does not
    // look at this error and keeps answering.
    if (state_->list_err) return {{}, state_->list_err};
    auto it = state_->addrs.find(name);
    // An unknown name gives an empty list without an error here, while InterfaceByName reports it
    // as an error.
    if (it == state_->addrs.end()) return {{}, {}};
    return {it->second, {}};
  }

  lib_util::Result<Interface> InterfaceByName(const std::string& name) override {
    std::lock_guard<std::mutex> lock(state_->mu);
    ++state_->calls;
    auto it = state_->interfaces.find(name);
    if (it == state_->interfaces.end()) return {{}, Error("no such network interface: " + name)};
    return {it->second, {}};
  }

 private:
  std::shared_ptr<State> state_;
};

namespace {

std::vector<std::uint8_t> ParseAddress(const std::string& text) {
  std::uint8_t buf[16];
  if (::inet_pton(AF_INET, text.c_str(), buf) == 1) return {buf, buf + 4};
  if (::inet_pton(AF_INET6, text.c_str(), buf) == 1) return {buf, buf + 16};
  std::abort();
}

}  // namespace

FakeInterfaceList::FakeInterfaceList() : state_(std::make_shared<State>()) {
  SetForTest(std::make_shared<List>(state_));
}

FakeInterfaceList::~FakeInterfaceList() { SetForTest(nullptr); }

void FakeInterfaceList::Add(const std::string& name,
                            std::vector<std::uint8_t> hardwareAddr,
                            const std::vector<std::pair<std::string, std::string>>& addrs) {
  std::vector<IPNet> nets;
  for (const auto& [ip, mask] : addrs) {
    IPNet net{ParseAddress(ip), ParseAddress(mask)};
    // Stops a fixture that pairs an IPv4 address with an IPv6 mask, 4 bytes against 16.
    if (net.IP.size() != net.Mask.size()) std::abort();
    nets.push_back(std::move(net));
  }
  std::lock_guard<std::mutex> lock(state_->mu);
  // Indexes start at 1 and follow the order of adding, so the third new name gets 3. A replaced
  // name keeps its index, and since no entry is ever erased, size + 1 is not yet taken.
  int index = static_cast<int>(state_->interfaces.size()) + 1;
  if (auto it = state_->interfaces.find(name); it != state_->interfaces.end())
    index = it->second.Index;
  state_->interfaces[name] = Interface{index, name, std::move(hardwareAddr)};
  state_->addrs[name] = std::move(nets);
}

void FakeInterfaceList::SetListError(Error err) {
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->list_err = std::move(err);
}

int FakeInterfaceList::Calls() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->calls;
}

}  // namespace iface_list
