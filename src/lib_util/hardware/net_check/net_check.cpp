#include "lib_util/hardware/net_check/net_check.h"

#include <arpa/inet.h>

#include <cctype>
#include <string_view>

#include "lib_util/log/logger.h"
#include "lib_util/process/process.h"
#include "lib_util/settings.h"

namespace net_check {

namespace {

bool IsAlpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsPort(std::string_view s) {
  if (s.empty() || s.size() > 5) return false;
  for (char c : s) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// The length of a leading "<scheme>://" (RFC 3986 scheme characters), or 0.
std::size_t SchemeLength(std::string_view s) {
  std::size_t sep = s.find("://");
  if (sep == std::string_view::npos || sep == 0 || !IsAlpha(s[0])) return 0;
  for (std::size_t i = 1; i < sep; ++i) {
    char c = s[i];
    if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') return 0;
  }
  return sep + 3;
}

bool IsIPv4(const std::string& s) {
  in_addr a{};
  return ::inet_pton(AF_INET, s.c_str(), &a) == 1;
}

bool IsIPv6(const std::string& s) {
  in6_addr a{};
  return ::inet_pton(AF_INET6, s.c_str(), &a) == 1;
}

// A host name: labels of letters, digits, "-" and "_", joined by "."; never a
// word the program would take as an option.
bool IsHostName(const std::string& host) {
  if (host.empty() || host.size() > 253 || host.front() == '-') return false;
  for (char c : host) {
    bool ok = IsAlpha(c) || IsDigit(c) || c == '.' || c == '-' || c == '_';
    if (!ok || static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::string HostPart(const std::string& server) {
  std::string_view s(server);
  s.remove_prefix(SchemeLength(s));
  // The authority ends at the first "/", "?" or "#".
  if (std::size_t end = s.find_first_of("/?#"); end != std::string_view::npos) s = s.substr(0, end);
  if (std::size_t at = s.rfind('@'); at != std::string_view::npos) s.remove_prefix(at + 1);

  if (!s.empty() && s.front() == '[') {
    std::size_t close = s.find(']');
    if (close == std::string_view::npos) return std::string(s);
    // Brackets hold an IPv6 literal and nothing else.
    std::string inner(s.substr(1, close - 1));
    std::string_view rest = s.substr(close + 1);
    if (IsIPv6(inner) && (rest.empty() || (rest.front() == ':' && IsPort(rest.substr(1)))))
      return inner;
    return std::string(s);
  }
  // One colon: host and port. More than one: a bare IPv6 literal, kept whole.
  std::size_t colon = s.find(':');
  if (colon != std::string_view::npos && s.find(':', colon + 1) == std::string_view::npos &&
      IsPort(s.substr(colon + 1))) {
    s = s.substr(0, colon);
  }
  return std::string(s);
}

bool IsHostVisible(const std::string& ip) {
  const std::string host = HostPart(ip);
  if (IsIPv4(host) || IsIPv6(host)) {
    lib_util::log::Debug("Server host is an address: no name to resolve");
    return true;
  }
  if (!IsHostName(host)) {
    lib_util::log::Error("Server host name is empty or not a host name: nothing checked");
    return false;
  }
  auto result = lib_util::process::run_program(lib_util::settings().nslookup_program,
                                               {"-retry=1", "-timeout=1", host});
  return !result.err;
}

}  // namespace net_check
