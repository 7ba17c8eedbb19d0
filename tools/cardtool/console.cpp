#include "console.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace cardtool {
namespace {

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere left to report it
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
}

bool IsSpaceRune(char32_t r) {
  switch (r) {
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case U' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return r >= 0x2000 && r <= 0x200A;
  }
}

// Decodes the UTF-8 sequence of `len` bytes at `p`; returns false when it is
// not a valid, shortest-form encoding.
bool Decode(const unsigned char* p, size_t len, char32_t& rune) {
  if (len == 1) {
    rune = p[0];
    return p[0] < 0x80;
  }
  for (size_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return false;
  }
  if (len == 2 && (p[0] & 0xE0) == 0xC0) {
    rune = (char32_t(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    return rune >= 0x80;
  }
  if (len == 3 && (p[0] & 0xF0) == 0xE0) {
    rune = (char32_t(p[0] & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    return rune >= 0x800;
  }
  return false;  // four-byte runes are never white space
}

// Length of the white-space rune that starts `s`, or 0.
size_t LeadingSpace(std::string_view s) {
  auto p = reinterpret_cast<const unsigned char*>(s.data());
  for (size_t len = 1; len <= 3 && len <= s.size(); ++len) {
    char32_t r;
    if (Decode(p, len, r)) return IsSpaceRune(r) ? len : 0;
  }
  return 0;
}

// Length of the white-space rune that ends `s`, or 0.
size_t TrailingSpace(std::string_view s) {
  auto p = reinterpret_cast<const unsigned char*>(s.data());
  for (size_t len = 1; len <= 3 && len <= s.size(); ++len) {
    char32_t r;
    if (Decode(p + s.size() - len, len, r)) return IsSpaceRune(r) ? len : 0;
  }
  return 0;
}

}  // namespace

void Out(std::string_view text) { WriteAll(STDOUT_FILENO, text); }
void Err(std::string_view text) { WriteAll(STDERR_FILENO, text); }

std::string TrimSpace(std::string_view text) {
  while (size_t n = LeadingSpace(text)) text.remove_prefix(n);
  while (size_t n = TrailingSpace(text)) text.remove_suffix(n);
  return std::string(text);
}

Result<std::string> readMenuInput() {
  char* buf = nullptr;
  size_t cap = 0;
  errno = 0;
  ssize_t n = ::getline(&buf, &cap, stdin);
  std::string line = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  int read_errno = errno;
  ::free(buf);
  Error err;
  // A line without its line feed is one that the end of input (or a read
  // failure) cut short.
  if (n <= 0 || line.back() != '\n') {
    if (::ferror(stdin)) {
      err = Error(std::string("read error: ") + ::strerror(read_errno != 0 ? read_errno : EIO));
    } else {
      err = Error("EOF");
    }
  }
  return {TrimSpace(line), err};
}

}  // namespace cardtool
