// Time helpers of the dated reads (events and measurements): the start of a
// window "hours back from now", a saturating addition and the start of the
// local hour.
//
// Stateless functions, safe from any thread. roundToStartOfHour reads the
// process's local zone as the C library does (the TZ variable honoured).
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>

#include "lib_util/time/instant.h"

namespace data_save {

// The earliest instant a window may start at (-32767-01-01T00:00:00Z): far
// enough from the ends of the representable range for any zone offset.
lib_util::Instant EarliestWindowStart();

// The first and the last instant of Instant's range.
inline lib_util::Instant FirstInstant() {
  return lib_util::Instant::FromUnixMicros(std::numeric_limits<int64_t>::min());
}
inline lib_util::Instant LastInstant() {
  return lib_util::Instant::FromUnixMicros(std::numeric_limits<int64_t>::max());
}

// now - hours hours, held at `floor` instead of going past it, and at
// LastInstant() for a negative count that would go past the end; never wraps
// around. Any integer type: a count beyond the int64 range is held the same
// way. The measurement windows keep the default floor; the event journal
// passes FirstInstant().
template <std::integral Hours>
lib_util::Instant HoursBefore(lib_util::Instant now,
                              Hours hours,
                              lib_util::Instant floor = EarliestWindowStart()) {
  constexpr int64_t kMicrosPerHour = int64_t{3600} * 1000 * 1000;
  int64_t back = 0;
  int64_t start = 0;
  if (__builtin_mul_overflow(hours, kMicrosPerHour, &back)) {
    return hours > 0 ? floor : LastInstant();
  }
  if (__builtin_sub_overflow(now.UnixMicros(), back, &start)) {
    return back > 0 ? floor : LastInstant();
  }
  const auto answer = lib_util::Instant::FromUnixMicros(start);
  return answer < floor ? floor : answer;
}

// t + d, saturated at the representable ends.
lib_util::Instant AddSaturated(lib_util::Instant t, lib_util::Instant::Duration d);

// The start of t's hour in the local zone: same date and hour, zero minutes,
// seconds and fraction, with the offset in force at t (10:40 at +05:30 gives
// 10:00 at +05:30, 04:30 UTC). With the zone unreadable, UTC.
lib_util::Instant roundToStartOfHour(lib_util::Instant t);

}  // namespace data_save
