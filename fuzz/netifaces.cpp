// Fuzz driver of the interfaces file reader. The input is a whole file, read
// once from memory and once through Parse (from a file of the same bytes).
// Checks: exactly one adapter per line that begins with "iface" before the
// first over-long line; no word with a blank in it; enumerations in range;
// the file gives the same adapters as the stream.
#include "lib_util/hardware/netifaces/netifaces.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"

namespace {

using netifaces::InterfacesReader;
using netifaces::NetworkAdapter;

// Lines beginning with "iface" before the first line longer than the
// reader's limit (its newline included).
std::size_t ExpectedAdapters(std::string_view data) {
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < data.size()) {
    std::size_t nl = data.find('\n', pos);
    std::size_t end = nl == std::string_view::npos ? data.size() : nl;
    if (end - pos + 1 > InterfacesReader::kMaxLineBytes) break;
    if (data.substr(pos, 5) == "iface") ++count;
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  return count;
}

bool HasBlank(const std::string& word) { return word.find(' ') != std::string::npos; }

// The adapters of the same bytes read by Parse from a file (an anonymous
// memory file named through /proc/self/fd).
std::vector<NetworkAdapter> ThroughFile(const std::string& data) {
  int fd = ::memfd_create("fuzz_netifaces", 0);
  FUZZ_CHECK(fd >= 0, "memfd_create");
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    FUZZ_CHECK(n > 0, "write to the memory file");
    done += static_cast<std::size_t>(n);
  }
  netifaces::InterfaceSet set = netifaces::Parse({{"path", "/proc/self/fd/" + std::to_string(fd)}});
  ::close(fd);
  return std::move(set.Adapters);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string data(reinterpret_cast<const char*>(bytes), size);
  std::istringstream in(data);
  InterfacesReader reader;
  std::vector<NetworkAdapter> adapters = reader.ParseInterfacesFrom(in);

  FUZZ_CHECK(adapters.size() == ExpectedAdapters(data), "one adapter per iface line");
  for (const NetworkAdapter& a : adapters) {
    FUZZ_CHECK(!HasBlank(a.Name) && !HasBlank(a.WifiSSID) && !HasBlank(a.WifiPASSWD),
               "a word with a blank");
    FUZZ_CHECK(a.AddrSource >= 0 && a.AddrSource <= netifaces::PPP, "AddrSource in range");
    FUZZ_CHECK(a.AddrFamily >= 0 && a.AddrFamily <= netifaces::INET6, "AddrFamily in range");
    (void)LogText(a, true);
  }

  std::vector<NetworkAdapter> from_file = ThroughFile(data);
  FUZZ_CHECK(from_file.size() == adapters.size(), "the file gives the same adapter count");
  for (std::size_t i = 0; i < adapters.size(); ++i) {
    FUZZ_CHECK(LogText(from_file[i], true) == LogText(adapters[i], true) &&
                   from_file[i].WifiPASSWD == adapters[i].WifiPASSWD,
               "the file gives the same adapters");
  }
  return 0;
}
