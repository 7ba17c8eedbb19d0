/*
 * Joins type-erased arguments into message text, either side by side or by walking a format
 * string, and gives a double its text form. Both builders call each argument's stored function on
 * its stored pointer, so the values must outlive the call; neither checks a verb against the
 * argument's type.
 */
#include "lib_util/log/format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace lib_util::log {

std::string FloatText(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  if (v == 0) return std::signbit(v) ? "-0" : "0";
  // Shortest round-trip digits, in scientific form: [-]d[.ddd]e[+-]x. Built
  // in place: log lines of records print many of these.
  char sci[40];
  const char* end = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific).ptr;
  const char* p = sci;
  const bool neg = *p == '-';
  if (neg) ++p;
  char digits[24] = {};
  size_t n = 0;
  for (; p < end && *p != 'e'; ++p) {
    if (*p != '.') digits[n++] = *p;
  }
  int exp = 0;  // after the 'e': a sign, then digits (to_chars writes no NUL)
  if (p < end) {
    const char* e = p + 1;
    // from_chars accepts a leading minus but no plus, so the plus is stepped over.
    if (e < end && *e == '+') ++e;
    std::from_chars(e, end, exp);
  }
  char out[64] = {};
  size_t o = 0;
  if (neg) out[o++] = '-';
  // exp is the power of ten of the first digit: 999999 has 5 and is printed in full, 1000000 has 6
  // and becomes "1e+06".
  if (exp < -4 || exp >= 6) {
    out[o++] = digits[0];
    if (n > 1) {
      out[o++] = '.';
      for (size_t i = 1; i < n; ++i) out[o++] = digits[i];
    }
    o += size_t(
        std::snprintf(out + o, sizeof out - o, "e%c%02d", exp < 0 ? '-' : '+', std::abs(exp)));
    return std::string(out, o);
  }
  if (exp < 0) {
    out[o++] = '0';
    out[o++] = '.';
    // 0.00012 has the digits "12" and exp -4, so three zeros follow the point.
    for (int i = 0; i < -exp - 1; ++i) out[o++] = '0';
    for (size_t i = 0; i < n; ++i) out[o++] = digits[i];
    return std::string(out, o);
  }
  const size_t whole = size_t(exp) + 1;  // digits before the point
  // Zeros fill a whole part longer than the digits: 1200 has "12" and exp 3, so whole is 4.
  for (size_t i = 0; i < whole; ++i) out[o++] = i < n ? digits[i] : '0';
  if (n > whole) {
    out[o++] = '.';
    for (size_t i = whole; i < n; ++i) out[o++] = digits[i];
  }
  return std::string(out, o);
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
    // An unknown verb uses up no argument: only the per-cent sign is copied and i stays, so the
    // rest follows as plain text.
    if (verb != 's' && verb != 'd' && verb != 'v') {
      out += c;
      continue;
    }
    i = j;
    if (next >= args.size()) {
      out += std::string("%!") + verb + "(MISSING)";
      continue;
    }
    // The plus counts for "v" alone, so "%+d" prints as "%d" does.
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
