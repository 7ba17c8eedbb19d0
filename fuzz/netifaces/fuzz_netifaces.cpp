// Fuzz driver of the interfaces file reader. Replays every corpus file, then
// mutates the corpus from a fixed seed, parsing each input from memory.
//
// It fails (exit status 1, the input saved under --artifacts) when the reader
// does not give exactly one adapter per line that begins with "iface" before
// the first over-long line, or when an adapter holds a word with a blank in it;
// the sanitizers end the process on any memory or undefined-behaviour fault,
// after the death callback has saved the input.
//
//   fuzz_netifaces [--runs N] [--seconds S] [--seed X] [--artifacts DIR] CORPUS...
//
// CORPUS names files or directories (their regular files, dot files left
// out). --runs 0 only replays the corpus. Without --runs or --seconds it runs
// 10000 mutated inputs.
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "lib_util/hardware/netifaces/netifaces.h"

namespace {

namespace fs = std::filesystem;
using netifaces::InterfacesReader;
using netifaces::NetworkAdapter;

constexpr std::size_t kMaxInput = 192 * 1024;
// Mutants kept for further mutation: at most this many, each at most this
// long (long lines are inserted afresh by the mutator), to bound memory.
constexpr std::size_t kMaxPool = 1000;
constexpr std::size_t kMaxPoolInput = 16 * 1024;

// The input being parsed and where to save it should a sanitizer end the process.
const std::string* g_current = nullptr;
std::string g_crash_path;

void SaveCurrentOnDeath() {
  if (g_current == nullptr || g_crash_path.empty()) return;
  int fd = ::open(g_crash_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  const char* p = g_current->data();
  std::size_t left = g_current->size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n <= 0) break;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  ::close(fd);
  std::fprintf(stderr, "fuzz_netifaces: input saved to %s\n", g_crash_path.c_str());
}

// Lines beginning with "iface" before the first line longer than the
// reader's limit (its newline included); each must give one adapter.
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

// Empty when the result holds; otherwise what went wrong.
std::string Check(const std::string& data, const std::vector<NetworkAdapter>& adapters) {
  std::size_t want = ExpectedAdapters(data);
  if (adapters.size() != want) {
    return "adapters: got " + std::to_string(adapters.size()) + ", want " + std::to_string(want);
  }
  for (const NetworkAdapter& a : adapters) {
    if (HasBlank(a.Name) || HasBlank(a.WifiSSID) || HasBlank(a.WifiPASSWD)) {
      return "a word with a blank in adapter \"" + a.Name + "\"";
    }
    if (a.AddrSource < 0 || a.AddrSource > netifaces::PPP || a.AddrFamily < 0 ||
        a.AddrFamily > netifaces::INET6) {
      return "enumeration out of range in adapter \"" + a.Name + "\"";
    }
  }
  return "";
}

std::vector<NetworkAdapter> ParseMemory(const std::string& data) {
  std::istringstream in(data);
  InterfacesReader reader;
  return reader.ParseInterfacesFrom(in);
}

const std::vector<std::string> kTokens = {
    "iface ", "iface", "auto ", "auto", "autostart", "allow-hotplug ", " inet ", " inet6 ",
    " ipx ", "static", "dhcp", "loopback", "manual", "ppp", "tunnel", "\n", "\r\n", "\r",
    "    address ", "    netmask ", "    network ", "    broadcast ", "    gateway ",
    "    wpa-ssid ", "    wpa-psk ", "\twpa-psk ", " ", "  ", "\t", "#", "  # ", "\n\n",
    "192.168.1.2", "255.255.255.0", "fe80::1", "/24", "::ffff:1.2.3.4", "1.2.3.4.5",
    std::string("\0", 1), "\xc2\xa0", "\xff", "source ", "mapping "};

class Mutator {
 public:
  explicit Mutator(std::uint64_t seed) : rng_(seed) {}

  std::size_t Below(std::size_t n) {
    return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
  }
  bool OneIn(std::size_t n) { return Below(n) == 0; }

  std::string Mutate(std::string data, const std::vector<std::string>& pool) {
    std::size_t steps = 1 + Below(8);
    for (std::size_t i = 0; i < steps; ++i) MutateOnce(data, pool);
    if (data.size() > kMaxInput) data.resize(kMaxInput);
    return data;
  }

 private:
  void MutateOnce(std::string& d, const std::vector<std::string>& pool) {
    switch (Below(10)) {
      case 0:  // flip a bit
        if (!d.empty()) d[Below(d.size())] ^= static_cast<char>(1u << Below(8));
        break;
      case 1: {  // set a byte, often to a separator
        if (d.empty()) break;
        static const char kBytes[] = {' ', '\t', '\n', '\r', '#', '\0', '\x0b', 'i', ':'};
        d[Below(d.size())] =
            OneIn(2) ? kBytes[Below(sizeof kBytes)] : static_cast<char>(Below(256));
        break;
      }
      case 2:  // insert a token
      case 3:
        d.insert(Below(d.size() + 1), kTokens[Below(kTokens.size())]);
        break;
      case 4: {  // erase a range
        if (d.empty()) break;
        std::size_t at = Below(d.size());
        d.erase(at, 1 + Below(std::min<std::size_t>(d.size() - at, 64)));
        break;
      }
      case 5: {  // copy a range elsewhere
        if (d.empty()) break;
        std::size_t at = Below(d.size());
        std::string piece = d.substr(at, 1 + Below(std::min<std::size_t>(d.size() - at, 128)));
        d.insert(Below(d.size() + 1), piece);
        break;
      }
      case 6: {  // splice: this input's head, another's tail
        const std::string& other = pool[Below(pool.size())];
        d = d.substr(0, Below(d.size() + 1)) + other.substr(Below(other.size() + 1));
        break;
      }
      case 7: {  // a run around the line-length limit, or a short one
        std::size_t len = OneIn(3) ? InterfacesReader::kMaxLineBytes - 3 + Below(6) : 1 + Below(300);
        static const char kFill[] = {' ', 'x', '\t', '#', '\r'};
        d.insert(Below(d.size() + 1), std::string(len, kFill[Below(sizeof kFill)]));
        break;
      }
      case 8:  // cut the tail
        d.resize(Below(d.size() + 1));
        break;
      case 9: {  // stretch one line to just under, at or just over the limit
        std::size_t at = Below(d.size() + 1);
        std::size_t begin = d.rfind('\n', at == 0 ? 0 : at - 1);
        begin = (begin == std::string::npos || begin >= at) ? 0 : begin + 1;
        std::size_t end = d.find('\n', begin);
        if (end == std::string::npos) end = d.size();
        std::size_t want = InterfacesReader::kMaxLineBytes - 2 + Below(4);
        if (end - begin < want) d.insert(end, want - (end - begin), OneIn(2) ? ' ' : 'x');
        break;
      }
    }
  }

  std::mt19937_64 rng_;
};

bool ReadFile(const fs::path& p, std::string& out) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

std::vector<std::string> LoadCorpus(const std::vector<std::string>& args) {
  std::vector<fs::path> files;
  for (const std::string& a : args) {
    std::error_code ec;
    if (fs::is_directory(a, ec)) {
      for (const fs::directory_entry& e : fs::directory_iterator(a, ec)) {
        if (e.is_regular_file() && e.path().filename().string().front() != '.') {
          files.push_back(e.path());
        }
      }
    } else {
      files.emplace_back(a);
    }
  }
  std::sort(files.begin(), files.end());  // the same order on every machine
  std::vector<std::string> corpus;
  for (const fs::path& p : files) {
    std::string data;
    if (!ReadFile(p, data)) {
      std::fprintf(stderr, "fuzz_netifaces: cannot read %s\n", p.c_str());
      std::exit(2);
    }
    corpus.push_back(std::move(data));
  }
  return corpus;
}

void SaveArtifact(const std::string& dir, const std::string& name, const std::string& data) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::string path = dir + "/" + name;
  std::ofstream(path, std::ios::binary) << data;
  std::fprintf(stderr, "fuzz_netifaces: input saved to %s\n", path.c_str());
}

// The same input read through a file by Parse must give the same adapters.
std::string CheckThroughFile(const std::string& dir, const std::string& data,
                             const std::vector<NetworkAdapter>& fromMemory) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::string path = dir + "/through_file." + std::to_string(::getpid());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
  netifaces::InterfaceSet set = netifaces::Parse({{"path", path}});
  fs::remove(path, ec);
  if (set.Adapters.size() != fromMemory.size()) return "a file gives another adapter count";
  for (std::size_t i = 0; i < fromMemory.size(); ++i) {
    const NetworkAdapter& a = set.Adapters[i];
    const NetworkAdapter& b = fromMemory[i];
    if (LogText(a, true) != LogText(b, true) || a.WifiPASSWD != b.WifiPASSWD) {
      return "a file gives another adapter at " + std::to_string(i);
    }
  }
  return "";
}

int Usage() {
  std::fprintf(stderr,
               "usage: fuzz_netifaces [--runs N] [--seconds S] [--seed X] [--artifacts DIR] "
               "CORPUS...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  long long runs = -1;
  double seconds = -1;
  std::uint64_t seed = 1;
  std::string artifacts = "fuzz-artifacts";
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "--runs" && (v = value())) {
      runs = std::atoll(v);
    } else if (a == "--seconds" && (v = value())) {
      seconds = std::atof(v);
    } else if (a == "--seed" && (v = value())) {
      seed = std::strtoull(v, nullptr, 10);
    } else if (a == "--artifacts" && (v = value())) {
      artifacts = v;
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else {
      inputs.push_back(a);
    }
  }
  if (inputs.empty()) return Usage();
  if (runs < 0 && seconds < 0) runs = 10000;

  std::vector<std::string> pool = LoadCorpus(inputs);
  if (pool.empty()) pool.emplace_back();
  const std::size_t corpusSize = pool.size();
  g_crash_path = artifacts + "/crash-seed" + std::to_string(seed);
  {
    std::error_code ec;
    fs::create_directories(artifacts, ec);
  }
  __sanitizer_set_death_callback(SaveCurrentOnDeath);

  auto fail = [&](const std::string& data, const std::string& why, long long run) {
    std::fprintf(stderr, "fuzz_netifaces: run %lld: %s\n", run, why.c_str());
    SaveArtifact(artifacts, "mismatch-seed" + std::to_string(seed) + "-run" + std::to_string(run),
                 data);
    return 1;
  };

  // Replay the corpus as it stands.
  for (std::size_t i = 0; i < corpusSize; ++i) {
    g_current = &pool[i];
    std::vector<NetworkAdapter> got = ParseMemory(pool[i]);
    std::string why = Check(pool[i], got);
    if (why.empty()) why = CheckThroughFile(artifacts, pool[i], got);
    if (!why.empty()) return fail(pool[i], why, -1);
  }

  Mutator m(seed);
  const auto start = std::chrono::steady_clock::now();
  auto lastReport = start;
  long long done = 0;
  for (;; ++done) {
    if (runs >= 0 && done >= runs) break;
    if (seconds >= 0 && (done & 255) == 0) {
      auto now = std::chrono::steady_clock::now();
      if (std::chrono::duration<double>(now - start).count() >= seconds) break;
      if (now - lastReport >= std::chrono::seconds(30)) {
        lastReport = now;
        std::fprintf(stderr, "fuzz_netifaces: %lld runs, pool %zu\n", done, pool.size());
      }
    }
    std::string data = m.Mutate(pool[m.Below(pool.size())], pool);
    g_current = &data;
    std::vector<NetworkAdapter> got = ParseMemory(data);
    std::string why = Check(data, got);
    if (why.empty() && done % 500 == 0) why = CheckThroughFile(artifacts, data, got);
    if (!why.empty()) return fail(data, why, done);
    g_current = nullptr;
    // Keep some mutants so that mutations pile up over time.
    if (data.size() <= kMaxPoolInput && m.OneIn(10)) {
      if (pool.size() < kMaxPool) {
        pool.push_back(std::move(data));
      } else {
        pool[corpusSize + m.Below(pool.size() - corpusSize)] = std::move(data);
      }
    }
  }
  g_current = nullptr;
  double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("fuzz_netifaces: %zu corpus files replayed, %lld mutated inputs in %.1f s, seed %llu: "
              "no failure\n",
              corpusSize, done, elapsed, static_cast<unsigned long long>(seed));
  return 0;
}
