#include "lib_util/hardware/net_check/net_check.h"

#include "lib_util/log/logger.h"
#include "lib_util/process/process.h"
#include "lib_util/settings.h"

namespace net_check {

namespace {

// A host name (labels of letters, digits, "-" and "_", joined by "."), an
// IPv4 address or an IPv6 address; never a word the program would take as an
// option.
bool IsHostText(const std::string& host) {
  if (host.empty() || host.size() > 253 || host.front() == '-') return false;
  for (char c : host) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '-' || c == '_' || c == ':';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool IsHostVisible(const std::string& ip) {
  if (!IsHostText(ip)) {
    lib_util::log::Error("Server host name is empty or not a host name: nothing checked");
    return false;
  }
  auto result = lib_util::process::run_program(lib_util::settings().nslookup_program,
                                               {"-retry=1", "-timeout=1", ip});
  return !result.err;
}

}  // namespace net_check
