#include "lib_util/hardware/netifaces/interfaces_reader.h"

#include <fstream>

namespace netifaces {
namespace {

constexpr std::string_view kSpace = " \t\n\v\f\r";

std::string_view Trim(std::string_view s) {
  std::size_t b = s.find_first_not_of(kSpace);
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(kSpace);
  return s.substr(b, e - b + 1);
}

// The trimmed line cut at every single space: two spaces in a row give an
// empty word between them, and a tab separates nothing.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::string_view rest = Trim(line);
  for (;;) {
    std::size_t sp = rest.find(' ');
    words.push_back(rest.substr(0, sp));
    if (sp == std::string_view::npos) break;
    rest.remove_prefix(sp + 1);
  }
  return words;
}

// An option line is indented: its first character is not the first
// character of the trimmed line.
bool IsIndented(std::string_view line) {
  std::string_view t = Trim(line);
  return !t.empty() && line.front() != t.front();
}

// Key and value of an indented option line; no value when it has one word.
struct Option {
  std::string_view key;
  std::string_view value;
  bool hasValue = false;
};

Option ReadOption(std::string_view line) {
  std::vector<std::string_view> words = Words(line);
  Option o;
  o.key = words[0];
  if (words.size() > 1) {
    o.value = words[1];
    o.hasValue = true;
  }
  return o;
}

AddrSource SourceOf(std::string_view word) {
  if (word == "dhcp") return DHCP;
  if (word == "static") return STATIC;
  if (word == "loopback") return LOOPBACK;
  if (word == "manual") return MANUAL;
  if (word == "ppp") return PPP;
  return AddrSource{};  // "invalid address source": left unset
}

AddrFamily FamilyOf(std::string_view word) {
  if (word == "inet") return INET;
  if (word == "inet6") return INET6;
  return AddrFamily{};  // "invalid address family": left unset
}

}  // namespace

std::vector<NetworkAdapter> InterfacesReader::ParseInterfaces() {
  std::ifstream file(filePath, std::ios::binary);
  if (!file.is_open()) {
    adapters.clear();
    autoList.clear();
    hotplugList.clear();
    context = -1;
    return {};
  }
  return ParseInterfacesFrom(file);
}

std::vector<NetworkAdapter> InterfacesReader::ParseInterfacesFrom(std::istream& file) {
  adapters.clear();
  autoList.clear();
  hotplugList.clear();
  context = -1;

  readLinesFromFile(file);

  for (const std::string& name : autoList) {
    for (NetworkAdapter& a : adapters) {
      if (a.Name == name) a.Auto = true;
    }
  }
  for (const std::string& name : hotplugList) {
    for (NetworkAdapter& a : adapters) {
      if (a.Name == name) a.Hotplug = true;
    }
  }
  std::vector<NetworkAdapter> out = std::move(adapters);
  adapters.clear();
  return out;
}

void InterfacesReader::readLinesFromFile(std::istream& file) {
  std::streambuf* in = file.rdbuf();
  if (in == nullptr || !file.good()) return;

  auto handle = [this](std::string& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string_view t = Trim(line);
    if (t.empty() || t.front() == '#') return;
    parseIface(line);
    parseDetails(line);
    parseWifi(line);
    if (auto [found, name] = readWord(line, "auto"); found) autoList.push_back(std::move(name));
    if (auto [found, name] = readWord(line, "allow-hotplug"); found) {
      hotplugList.push_back(std::move(name));
    }
  };

  std::string line;  // the line being gathered, without its newline
  char buf[8192];
  for (;;) {
    std::streamsize n = 0;
    try {
      n = in->sgetn(buf, sizeof buf);
    } catch (...) {
      n = 0;  // a read error (a directory, say) ends the file like its end
    }
    if (n <= 0) break;
    std::string_view chunk(buf, static_cast<std::size_t>(n));
    while (!chunk.empty()) {
      std::size_t nl = chunk.find('\n');
      std::size_t take = nl == std::string_view::npos ? chunk.size() : nl;
      // The line and its newline must fit in kMaxLineBytes.
      if (line.size() + take + 1 > kMaxLineBytes) return;
      line.append(chunk.substr(0, take));
      if (nl == std::string_view::npos) break;
      chunk.remove_prefix(nl + 1);
      handle(line);
      line.clear();
    }
  }
  if (!line.empty()) handle(line);
}

void InterfacesReader::parseIface(std::string_view line) {
  if (!line.starts_with("iface")) return;
  std::vector<std::string_view> words = Words(line);
  NetworkAdapter a;
  if (words.size() > 1) a.Name = std::string(words[1]);
  a.AddrSource = SourceOf(words.back());
  if (words.size() > 2) a.AddrFamily = FamilyOf(words[2]);
  adapters.push_back(std::move(a));
  context = static_cast<std::ptrdiff_t>(adapters.size()) - 1;
}

void InterfacesReader::parseDetails(std::string_view line) {
  if (!IsIndented(line)) return;
  NetworkAdapter* a = current();
  if (a == nullptr) return;
  Option o = ReadOption(line);
  IP* field = nullptr;
  if (o.key == "address") {
    field = &a->Address;
  } else if (o.key == "netmask") {
    field = &a->Netmask;
  } else if (o.key == "network") {
    field = &a->Network;
  } else if (o.key == "broadcast") {
    field = &a->Broadcast;
  } else if (o.key == "gateway") {
    field = &a->Gateway;
  }
  if (field == nullptr || !o.hasValue) return;
  auto [ip, err] = NetworkAdapter::validateIP(o.value);
  if (!err) *field = ip;
}

void InterfacesReader::parseWifi(std::string_view line) {
  if (!IsIndented(line)) return;
  NetworkAdapter* a = current();
  if (a == nullptr) return;
  Option o = ReadOption(line);
  if (o.value.empty()) return;
  if (o.key == "wpa-ssid") {
    a->WifiSSID = std::string(o.value);
  } else if (o.key == "wpa-psk") {
    a->WifiPASSWD = std::string(o.value);
  }
}

std::pair<bool, std::string> InterfacesReader::readWord(std::string_view line,
                                                        std::string_view word) const {
  if (!line.starts_with(word)) return {false, std::string()};
  for (std::string_view w : Words(line)) {
    if (w != word) return {true, std::string(w)};
  }
  return {false, std::string()};
}

NetworkAdapter* InterfacesReader::current() {
  if (context < 0 || static_cast<std::size_t>(context) >= adapters.size()) return nullptr;
  return &adapters[static_cast<std::size_t>(context)];
}

}  // namespace netifaces
