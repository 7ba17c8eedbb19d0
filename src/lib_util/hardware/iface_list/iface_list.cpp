// The system interface list over getifaddrs (addresses, masks and the
// link-layer entries that carry hardware addresses) and if_nametoindex.
#include "lib_util/hardware/iface_list/iface_list.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "lib_util/hex.h"

namespace iface_list {

namespace {

using lib_util::Error;

// The system's interface entries, freed with the owner.
class IfAddrs {
 public:
  // A failure is stored instead of thrown, so callers must test err() before walking the list. The
  // null head then keeps the destructor from freeing anything.
  IfAddrs() {
    if (::getifaddrs(&head_) != 0) {
      err_ = Error(std::string("cannot list network interfaces: ") + std::strerror(errno));
      head_ = nullptr;
    }
  }
  ~IfAddrs() {
    if (head_ != nullptr) ::freeifaddrs(head_);
  }
  IfAddrs(const IfAddrs&) = delete;
  IfAddrs& operator=(const IfAddrs&) = delete;

  const Error& err() const { return err_; }
  const ifaddrs* head() const { return head_; }

 private:
  ifaddrs* head_ = nullptr;
  Error err_;
};

std::vector<std::uint8_t> Bytes(const void* p, std::size_t n) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  return std::vector<std::uint8_t>(b, b + n);
}

// The bytes of an IP socket address of `family`, or none for another family
// or a missing address.
std::vector<std::uint8_t> IPBytes(const sockaddr* sa, int family) {
  // `family` must be AF_INET or AF_INET6, as whatever passes this test and is not AF_INET is read
  // as IPv6.
  if (sa == nullptr || sa->sa_family != family) return {};
  if (family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
    return Bytes(&in->sin_addr, 4);
  }
  const auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
  return Bytes(&in6->sin6_addr, 16);
}

class SystemInterfaceList : public InterfaceList {
 public:
  lib_util::Result<std::vector<IPNet>> Addrs(const std::string& name) override {
    // Entries point into this snapshot, which is freed on return; the result holds copied bytes
    // only.
    IfAddrs all;
    if (all.err()) return {{}, all.err()};
    std::vector<IPNet> out;
    for (const ifaddrs* a = all.head(); a != nullptr; a = a->ifa_next) {
      // getifaddrs may list an interface without an address, so the null test must precede reading
      // the family.
      if (a->ifa_addr == nullptr || a->ifa_name == nullptr || name != a->ifa_name) continue;
      int family = a->ifa_addr->sa_family;
      if (family != AF_INET && family != AF_INET6) continue;
      IPNet net;
      net.IP = IPBytes(a->ifa_addr, family);
      net.Mask = IPBytes(a->ifa_netmask, family);
      // Keeps the mask as long as the address when the system gives none of that family: an IPv4
      // address gets four zero bytes.
      if (net.Mask.empty()) net.Mask.assign(net.IP.size(), 0);
      out.push_back(std::move(net));
    }
    return {out, {}};
  }

  lib_util::Result<Interface> InterfaceByName(const std::string& name) override {
    unsigned index = ::if_nametoindex(name.c_str());
    // 0 is never a valid index. Testing it first reports an unknown name without reading the list.
    if (index == 0) return {{}, Error("no such network interface: " + name)};
    IfAddrs all;
    if (all.err()) return {{}, all.err()};
    Interface ifc;
    ifc.Index = static_cast<int>(index);
    ifc.Name = name;
    for (const ifaddrs* a = all.head(); a != nullptr; a = a->ifa_next) {
      if (a->ifa_addr == nullptr || a->ifa_name == nullptr || name != a->ifa_name) continue;
      if (a->ifa_addr->sa_family != AF_PACKET) continue;
      const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
      // The length field can exceed the address array, so the cap keeps the copy inside it.
      std::size_t len = std::min<std::size_t>(ll->sll_halen, sizeof ll->sll_addr);
      ifc.HardwareAddr = Bytes(ll->sll_addr, len);
      // The first link-layer entry decides. If there is none, the interface is still returned,
      // with an empty hardware address.
      break;
    }
    return {ifc, {}};
  }
};

std::mutex mu;
std::shared_ptr<InterfaceList> replacement;  // guarded by mu

}  // namespace

std::shared_ptr<InterfaceList> SystemList() {
  // Initialised once, even under concurrent first calls, so callers share one object.
  static const std::shared_ptr<InterfaceList> system = std::make_shared<SystemInterfaceList>();
  return system;
}

std::shared_ptr<InterfaceList> Current() {
  {
    std::lock_guard<std::mutex> lock(mu);
    // The pointer is copied under the lock, so the caller's list stays alive if another thread
    // replaces it afterwards.
    if (replacement) return replacement;
  }
  return SystemList();
}

void SetForTest(std::shared_ptr<InterfaceList> list) {
  std::lock_guard<std::mutex> lock(mu);
  replacement = std::move(list);
}

std::string HardwareAddrString(const std::vector<std::uint8_t>& addr) {
  return lib_util::HexText(addr, ":");
}

lib_util::Result<std::vector<std::uint8_t>> ParseMAC(const std::string& text) {
  // n bytes take 3n-1 characters: "xx" then ":xx" for each further byte.
  std::vector<std::uint8_t> out;
  // Six bytes take 17 characters, and 18 is divisible by 3. This also guarantees that text[i + 1]
  // exists in every round, and it rejects an empty text.
  bool ok = (text.size() + 1) % 3 == 0;
  for (std::size_t i = 0; ok && i < text.size(); i += 3) {
    int hi = lib_util::HexDigitValue(text[i]);
    int lo = lib_util::HexDigitValue(text[i + 1]);
    // The separator is tested only when the text goes on, since the last pair ends it.
    ok = hi >= 0 && lo >= 0 && (i + 2 == text.size() || text[i + 2] == ':');
    if (ok) out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  if (!ok || (out.size() != 6 && out.size() != 8 && out.size() != 20)) {
    return {{}, Error("address " + text + ": invalid MAC address")};
  }
  return {out, {}};
}

}  // namespace iface_list
