// The two ways the system builds a log message.
//
// Print(parts...): the parts' default text forms joined with no separator,
// except a blank between two adjacent parts of which neither is text:
//   Print("Found", 3, "alarms") == "Found3alarms";  Print(1, 2) == "1 2".
//
// Format(fmt, args...): "%s" (text), "%d" (whole number), "%v" (default form),
// "%+v" (records with field names), "%%" (a per-cent sign). A verb with no
// argument left becomes "%!v(MISSING)"; arguments left over are appended as
// "%!(EXTRA a, b)".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lib_util/log/value_text.h"

namespace lib_util::log {

// One argument of Format, type-erased.
struct FormatArg {
  const void* value;
  std::string (*text)(const void*, bool plus);
  bool is_text;
};

template <class T>
FormatArg MakeFormatArg(const T& v) {
  return FormatArg{
      &v,
      [](const void* p, bool plus) { return ValueText(*static_cast<const T*>(p), plus); },
      IsTextType<std::decay_t<T>>::value};
}

std::string FormatArgs(std::string_view fmt, const std::vector<FormatArg>& args);
std::string PrintArgs(const std::vector<FormatArg>& args);

template <class... A>
std::string Format(std::string_view fmt, const A&... args) {
  return FormatArgs(fmt, std::vector<FormatArg>{MakeFormatArg(args)...});
}

template <class... A>
std::string Print(const A&... parts) {
  return PrintArgs(std::vector<FormatArg>{MakeFormatArg(parts)...});
}

}  // namespace lib_util::log
