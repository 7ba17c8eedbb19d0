// IP: one IP address value, IPv4 or IPv6, or nothing (the empty value).
//
// A plain value: copying copies everything; safe to share read-only between
// threads.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace netifaces {

class IP {
 public:
  // The empty value: no address.
  IP() = default;

  // Parses an IPv4 dotted-decimal text ("192.168.1.2") or an IPv6 text
  // ("fe80::1"). Anything else (a prefix length, a zone, blanks, leading
  // zeros in an IPv4 part, an empty text) gives the empty value.
  static IP Parse(std::string_view text);

  bool empty() const { return len_ == 0; }
  bool Is4() const { return len_ == 4; }
  bool Is6() const { return len_ == 16; }

  // Canonical text form ("192.168.1.2", "fe80::1"); "" for the empty value.
  std::string String() const;

  friend bool operator==(const IP& a, const IP& b) {
    return a.len_ == b.len_ && a.bytes_ == b.bytes_;
  }

 private:
  std::array<std::uint8_t, 16> bytes_{};
  std::uint8_t len_ = 0;  // 0, 4 or 16
};

// Text form in log lines: the address, or "<nil>" for the empty value.
inline std::string LogText(const IP& ip, bool /*plus*/) {
  return ip.empty() ? std::string("<nil>") : ip.String();
}

}  // namespace netifaces
