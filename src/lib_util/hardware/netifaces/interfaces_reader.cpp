#include "lib_util/hardware/netifaces/interfaces_reader.h"

#include <fstream>

namespace netifaces {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view Trim(std::string_view s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// The words of a line: the trimmed line cut at every single space, so two
// spaces in a row give an empty word between them and a tab separates
// nothing. Words are taken one at a time, so a long line of blanks costs no
// list of words.
class Words {
 public:
  explicit Words(std::string_view line) : rest_(Trim(line)) {}

  // The next word, or false after the last one.
  bool Next(std::string_view& word) {
    if (done_) return false;
    std::size_t sp = rest_.find(' ');
    word = rest_.substr(0, sp);
    if (sp == std::string_view::npos) {
      done_ = true;
    } else {
      rest_.remove_prefix(sp + 1);
    }
    return true;
  }

  // The last word of the whole line.
  static std::string_view Last(std::string_view line) {
    std::string_view t = Trim(line);
    std::size_t sp = t.rfind(' ');
    return sp == std::string_view::npos ? t : t.substr(sp + 1);
  }

 private:
  std::string_view rest_;
  bool done_ = false;
};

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
  Words words(line);
  Option o;
  words.Next(o.key);
  o.hasValue = words.Next(o.value);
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
  Words words(line);
  std::string_view word;
  NetworkAdapter a;
  words.Next(word);  // "iface..."
  if (words.Next(word)) a.Name = std::string(word);
  if (words.Next(word)) a.AddrFamily = FamilyOf(word);
  a.AddrSource = SourceOf(Words::Last(line));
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
  Words words(line);
  for (std::string_view w; words.Next(w);) {
    if (w != word) return {true, std::string(w)};
  }
  return {false, std::string()};
}

NetworkAdapter* InterfacesReader::current() {
  if (context < 0 || static_cast<std::size_t>(context) >= adapters.size()) return nullptr;
  return &adapters[static_cast<std::size_t>(context)];
}

}  // namespace netifaces
