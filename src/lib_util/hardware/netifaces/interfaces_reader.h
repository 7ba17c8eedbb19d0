// InterfacesReader: the reading state of one pass over an interfaces file
// ("iface" stanzas, "auto" and "allow-hotplug" lines, indented options).
//
// One reader serves one pass at a time; it is not safe to share between
// threads. It logs nothing: no line of the file reaches a log.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib_util/hardware/netifaces/network_adapter.h"

namespace netifaces {

struct InterfacesReader {
  // A line longer than this, its newline included, ends the reading; the
  // lines before it stand.
  static constexpr std::size_t kMaxLineBytes = 64 * 1024;

  std::string filePath;                  // the file to read
  std::vector<NetworkAdapter> adapters;  // read so far, in file order
  std::vector<std::string> autoList;     // names of "auto" lines, duplicates kept
  std::vector<std::string> hotplugList;  // names of "allow-hotplug" lines
  std::ptrdiff_t context = -1;           // index of the current stanza, -1 before the first

  // Reads `filePath` and hands over its adapters, one per "iface" line in
  // file order, with Auto and Hotplug marked. A file that cannot be opened
  // gives an empty list; nothing is reported.
  std::vector<NetworkAdapter> ParseInterfaces();

  // Same as ParseInterfaces over an already open stream.
  std::vector<NetworkAdapter> ParseInterfacesFrom(std::istream& file);

  // The line loop: reads until the end of the stream, a read error or an
  // over-long line, and feeds each line that is neither blank nor a comment
  // to the three line parsers and the two keyword readers.
  void readLinesFromFile(std::istream& file);

  // A line beginning with "iface" at column one appends one adapter and makes
  // it the current stanza, whatever its words: a missing or unknown word
  // leaves Name empty, AddrFamily or AddrSource 0.
  void parseIface(std::string_view line);
  // An indented "address", "netmask", "network", "broadcast" or "gateway"
  // option sets that field of the current stanza when its value is a valid
  // IP address; otherwise the field keeps its value.
  void parseDetails(std::string_view line);
  // An indented "wpa-ssid" or "wpa-psk" option with a non-empty value sets
  // WifiSSID or WifiPASSWD of the current stanza.
  void parseWifi(std::string_view line);

  // Found: the line begins with `word` at column one and has a word that
  // differs from it; the first such word is the value. Otherwise not found
  // and an empty value.
  std::pair<bool, std::string> readWord(std::string_view line, std::string_view word) const;

 private:
  // The adapter that option lines belong to, or null before the first stanza.
  NetworkAdapter* current();
};

}  // namespace netifaces
