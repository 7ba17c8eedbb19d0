/*
 * Does the time arithmetic behind measurement windows and calendar days. Window starts and sums
 * are clamped to fixed limits instead of overflowing, and hour rounding goes through the process's
 * local offset. For a calendar day, ParseCivilDay checks the text, LoadZone finds the zone, and
 * StartOfDay combines the two into an instant.
 */
#include "adapters/data_save/measurement_time.h"

#include <time.h>

#include <chrono>
#include <exception>
#include <limits>

namespace data_save {

using lib_util::Instant;
namespace chr = std::chrono;

Instant EarliestWindowStart() {
  // Being constexpr, a date outside the range of Instant would fail to compile instead of
  // wrapping.
  static constexpr Instant kEarliest(
      Instant::TimePoint(chr::sys_days{chr::year::min() / chr::January / 1}));
  return kEarliest;
}

Instant HoursBefore(Instant now, uint64_t hours) {
  const Instant earliest = EarliestWindowStart();
  if (now <= earliest) return earliest;
  const auto room = chr::duration_cast<chr::hours>(now - earliest).count();  // > 0
  // Compared as unsigned before the cast below: a count such as 2^64-1 would turn into -1 and move
  // the start into the future. With room for 5 hours, 3 is subtracted and 5 or more gives the
  // earliest start.
  if (hours >= static_cast<uint64_t>(room)) return earliest;
  return now - chr::hours(static_cast<int64_t>(hours));
}

Instant AddSaturated(Instant t, Instant::Duration d) {
  using Rep = Instant::Duration::rep;
  const Rep a = t.UnixMicros();
  const Rep b = d.count();
  Rep sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    // A sum overflows only when both terms have the same sign, so the sign of b tells which end
    // was passed.
    sum = b > 0 ? std::numeric_limits<Rep>::max() : std::numeric_limits<Rep>::min();
  }
  return Instant::FromUnixMicros(sum);
}

Instant roundToStartOfHour(Instant t) {
  const auto tp = t.time_point();
  // Instants beyond any calendar the C library handles are left as they are.
  if (tp < EarliestWindowStart().time_point() || tp > Instant::TimePoint::max() - chr::days(2)) {
    return t;
  }
  tzset();  // the zone of TZ as it is now, not as it was first read
  // floor rather than a plain cast, which rounds toward zero: half a second before 1970 must give
  // -1, not 0.
  const time_t secs = static_cast<time_t>(chr::floor<chr::seconds>(tp).time_since_epoch().count());
  struct tm local {};
  const long offset = localtime_r(&secs, &local) != nullptr ? local.tm_gmtoff : 0;
  const auto local_tp = tp + chr::seconds(offset);
  // Rounding happens on local time, then the offset is taken off again. 05:10 UTC at +05:30 is
  // 10:40 local, floors to 10:00 and gives 04:30 UTC; flooring in UTC would give 05:00, which is
  // 10:30 local.
  return Instant(chr::floor<chr::hours>(local_tp) - chr::seconds(offset));
}

std::pair<CivilDay, lib_util::Error> ParseCivilDay(std::string_view text) {
  auto fail = [&] {
    return std::pair<CivilDay, lib_util::Error>{
        {}, lib_util::Error("cannot parse \"" + std::string(text) + "\" as a YYYY-MM-DD date")};
  };
  // Comes first because the fixed positions read below exist only in a text of 10 characters.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return fail();
  auto digits = [&](size_t from, size_t n, int& out) {
    out = 0;
    for (size_t i = from; i < from + n; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      out = out * 10 + (text[i] - '0');
    }
    return true;
  };
  int y = 0, m = 0, d = 0;
  if (!digits(0, 4, y) || !digits(5, 2, m) || !digits(8, 2, d)) return fail();
  const chr::year_month_day ymd{chr::year{y}, chr::month{static_cast<unsigned>(m)},
                                chr::day{static_cast<unsigned>(d)}};
  // Digits alone let through month 13 or 2023-02-29; this refuses them and accepts 2024-02-29.
  if (!ymd.ok()) return fail();
  return {CivilDay{y, static_cast<unsigned>(m), static_cast<unsigned>(d)}, {}};
}

std::pair<const date::time_zone*, lib_util::Error> LoadZone(const std::string& name) {
  try {
    // The pointer refers to an entry of the library's own zone database, so callers must not
    // delete it.
    return {date::locate_zone(name), {}};
  } catch (const std::exception&) {
    return {nullptr, lib_util::Error("unknown time zone " + name)};
  }
}

Instant StartOfDay(const date::time_zone* zone, CivilDay day) {
  // The zone is dereferenced unchecked, so LoadZone's error must be handled before calling this.
  const date::local_days local{date::year{day.year} / date::month{day.month} / date::day{day.day}};
  // choose::earliest never throws: for a midnight that does not exist it
  // answers the end of the gap, for one that exists twice the first.
  const auto sys = zone->to_sys(local, date::choose::earliest);
  return Instant(chr::time_point_cast<Instant::Duration>(sys));
}

}  // namespace data_save
