#include "lib_util/hardware/netifaces/ip.h"

#include <arpa/inet.h>

#include <cstring>

namespace netifaces {

IP IP::Parse(std::string_view text) {
  // The longest IPv6 text form is 45 characters; a NUL inside the text would
  // end it early for the C parser, so such a text is no address.
  if (text.empty() || text.size() >= INET6_ADDRSTRLEN ||
      text.find('\0') != std::string_view::npos) {
    return IP();
  }
  char buf[INET6_ADDRSTRLEN];
  std::memcpy(buf, text.data(), text.size());
  buf[text.size()] = '\0';

  IP ip;
  if (inet_pton(AF_INET, buf, ip.bytes_.data()) == 1) {
    ip.len_ = 4;
  } else if (inet_pton(AF_INET6, buf, ip.bytes_.data()) == 1) {
    ip.len_ = 16;
  } else {
    return IP();
  }
  return ip;
}

std::string IP::String() const {
  if (empty()) return std::string();
  char buf[INET6_ADDRSTRLEN];
  if (inet_ntop(Is4() ? AF_INET : AF_INET6, bytes_.data(), buf, sizeof buf) == nullptr) {
    return std::string();
  }
  return buf;
}

}  // namespace netifaces
