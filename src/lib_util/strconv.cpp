#include "lib_util/strconv.h"

#include <charconv>

namespace lib_util {

std::pair<int64_t, Error> ParseInt(const std::string& text) {
  std::string_view s = text;
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  int64_t v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  bool digits_only = !s.empty() && (s[0] != '-' || s.size() > 1) && s[0] != '+';
  if (ec == std::errc::result_out_of_range && ptr == s.data() + s.size() && digits_only) {
    return {0, Error("parsing \"" + text + "\": value out of range")};
  }
  if (ec != std::errc() || ptr != s.data() + s.size() || !digits_only) {
    return {0, Error("parsing \"" + text + "\": invalid syntax")};
  }
  return {v, {}};
}

}  // namespace lib_util
