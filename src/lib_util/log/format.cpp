#include "lib_util/log/format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace lib_util::log {

std::string FloatText(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  if (v == 0) return std::signbit(v) ? "-0" : "0";
  // Shortest round-trip digits, in scientific form: d.ddde[+-]x
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  size_t epos = sci.find('e');
  int exp = std::atoi(sci.c_str() + epos + 1);
  std::string mant = sci.substr(0, epos);
  bool neg = !mant.empty() && mant[0] == '-';
  if (neg) mant.erase(0, 1);
  std::string digits;
  for (char c : mant)
    if (c != '.') digits += c;
  std::string out = neg ? "-" : "";
  if (exp < -4 || exp >= 6) {
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    char e[16];
    std::snprintf(e, sizeof e, "e%c%02d", exp < 0 ? '-' : '+', std::abs(exp));
    return out + e;
  }
  if (exp < 0) {
    return out + "0." + std::string(size_t(-exp - 1), '0') + digits;
  }
  if (digits.size() <= size_t(exp) + 1) {
    return out + digits + std::string(size_t(exp) + 1 - digits.size(), '0');
  }
  return out + digits.substr(0, size_t(exp) + 1) + "." + digits.substr(size_t(exp) + 1);
}

std::string PrintArgs(const std::vector<FormatArg>& args) {
  std::string out;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0 && !args[i].is_text && !args[i - 1].is_text) out += ' ';
    out += args[i].text(args[i].value, false);
  }
  return out;
}

std::string FormatArgs(std::string_view fmt, const std::vector<FormatArg>& args) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < fmt.size(); ++i) {
    char c = fmt[i];
    if (c != '%' || i + 1 >= fmt.size()) {
      out += c;
      continue;
    }
    bool plus = false;
    size_t j = i + 1;
    if (fmt[j] == '+' && j + 1 < fmt.size()) {
      plus = true;
      ++j;
    }
    char verb = fmt[j];
    if (verb == '%' && !plus) {
      out += '%';
      i = j;
      continue;
    }
    if (verb != 's' && verb != 'd' && verb != 'v') {
      out += c;
      continue;
    }
    i = j;
    if (next >= args.size()) {
      out += std::string("%!") + verb + "(MISSING)";
      continue;
    }
    out += args[next].text(args[next].value, plus && verb == 'v');
    ++next;
  }
  if (next < args.size()) {
    out += "%!(EXTRA ";
    for (size_t k = next; k < args.size(); ++k) {
      if (k > next) out += ", ";
      out += args[k].text(args[k].value, false);
    }
    out += ")";
  }
  return out;
}

}  // namespace lib_util::log
