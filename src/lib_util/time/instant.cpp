/*
 * Converts instants to and from text. Output splits the microsecond count into calendar parts and
 * prints them in UTC, with a fraction only when there is one. Parsing walks the text by fixed
 * positions, then reads the optional fraction and the required zone, and checks the calendar
 * ranges before building the instant.
 */
#include "lib_util/time/instant.h"

#include <cstdio>

namespace lib_util {
namespace {

struct Parts {
  int year;
  unsigned month, day;
  int64_t hour, minute, second, micros;
};

Parts Split(Instant::TimePoint tp) {
  // Floor, not truncation, keeps times before 1970 right: -1 microsecond falls on 1969-12-31 with
  // 86399999999 left over, so the hour comes out as 23 and nothing is negative.
  auto days = std::chrono::floor<std::chrono::days>(tp);
  std::chrono::year_month_day ymd{days};
  auto rest = tp - days;  // microseconds within the day, non-negative
  int64_t us = rest.count();
  return Parts{int(ymd.year()),
               unsigned(ymd.month()),
               unsigned(ymd.day()),
               us / 3600000000,
               (us / 60000000) % 60,
               (us / 1000000) % 60,
               us % 1000000};
}

// Fraction ".ddd" with trailing zeros removed; empty for a whole second.
std::string Fraction(int64_t micros) {
  // Leading zeros count and trailing ones don't: 120000 gives ".12" and 5000 gives ".005".
  if (micros == 0) return "";
  char buf[8];
  std::snprintf(buf, sizeof buf, "%06lld", static_cast<long long>(micros));
  std::string f(buf);
  while (!f.empty() && f.back() == '0') f.pop_back();
  return "." + f;
}

// "YYYY-MM-DD<separator>hh:mm:ss" and the fraction, in UTC.
std::string DateTimeText(Instant::TimePoint tp, char separator) {
  Parts p = Split(tp);
  char buf[64];
  std::snprintf(buf,
                sizeof buf,
                "%04d-%02u-%02u%c%02lld:%02lld:%02lld",
                p.year,
                p.month,
                p.day,
                separator,
                static_cast<long long>(p.hour),
                static_cast<long long>(p.minute),
                static_cast<long long>(p.second));
  return std::string(buf) + Fraction(p.micros);
}

bool Digits(std::string_view s, size_t pos, size_t n, int64_t& out) {
  // The length test comes before any character is read, and `out` is written only on success.
  if (pos + n > s.size()) return false;
  int64_t v = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  return true;
}

}  // namespace

std::string Instant::RFC3339() const { return DateTimeText(tp_, 'T') + "Z"; }

std::optional<Instant> Instant::ParseRFC3339(std::string_view s) {
  int64_t y, mo, d, h, mi, se;
  // The size test must stay ahead of the direct indexing. The shortest accepted text has 20
  // characters: 19 for date and time, and a "Z".
  if (!Digits(s, 0, 4, y) || s.size() < 20 || s[4] != '-' || !Digits(s, 5, 2, mo) || s[7] != '-' ||
      !Digits(s, 8, 2, d) || (s[10] != 'T' && s[10] != 't') || !Digits(s, 11, 2, h) ||
      s[13] != ':' || !Digits(s, 14, 2, mi) || s[16] != ':' || !Digits(s, 17, 2, se)) {
    return std::nullopt;
  }
  size_t pos = 19;
  int64_t micros = 0;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    size_t start = pos;
    // The scale is the worth of the next digit in microseconds. After six digits it reaches 0, so
    // in ".1234567" the 7 adds nothing and micros ends at 123456.
    int64_t scale = 100000;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      micros += (s[pos] - '0') * scale;
      scale /= 10;
      ++pos;
    }
    if (pos == start) return std::nullopt;
  }
  int64_t offset_min = 0;
  if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
    ++pos;
  } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    int64_t oh, om;
    if (!Digits(s, pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != ':' ||
        !Digits(s, pos + 4, 2, om) || oh > 23 || om > 59) {
      return std::nullopt;
    }
    offset_min = (oh * 60 + om) * (s[pos] == '-' ? -1 : 1);
    pos += 6;
  } else {
    return std::nullopt;
  }
  if (pos != s.size()) return std::nullopt;
  namespace chr = std::chrono;
  chr::year_month_day ymd{chr::year{int(y)}, chr::month{unsigned(mo)}, chr::day{unsigned(d)}};
  // The calendar check refuses days such as 30 February. Second 60 is let through for leap seconds
  // and rolls over: 23:59:60 becomes 00:00:00 of the next day.
  if (!ymd.ok() || h > 23 || mi > 59 || se > 60) return std::nullopt;
  // The offset is subtracted to reach UTC: 10:00:00+02:00 is stored as 08:00:00.
  auto tp = chr::sys_days{ymd} + chr::hours{h} + chr::minutes{mi} + chr::seconds{se} +
            chr::microseconds{micros} - chr::minutes{offset_min};
  return Instant(chr::time_point_cast<Duration>(tp));
}

std::string LogText(const Instant& t, bool /*plus*/) {
  return DateTimeText(t.time_point(), ' ') + " +0000 UTC";
}

}  // namespace lib_util
