// Time helpers of the measurement reads: the window start "hours back from
// now", the start of the local hour, and the calendar-day text of the
// available-dates query with its start in a named time zone.
//
// Stateless functions, safe from any thread. roundToStartOfHour reads the
// process's local zone as the C library does (the TZ variable honoured).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <date/tz.h>

#include "lib_util/error.h"
#include "lib_util/time/instant.h"

namespace data_save {

// The earliest instant a window may start at (-32767-01-01T00:00:00Z): far
// enough from the ends of the representable range for any zone offset.
lib_util::Instant EarliestWindowStart();

// now - hours hours, saturated at EarliestWindowStart() for any larger count.
lib_util::Instant HoursBefore(lib_util::Instant now, uint64_t hours);

// t + d, saturated at the representable ends.
lib_util::Instant AddSaturated(lib_util::Instant t, lib_util::Instant::Duration d);

// The start of t's hour in the local zone: same date and hour, zero minutes,
// seconds and fraction, with the offset in force at t (10:40 at +05:30 gives
// 10:00 at +05:30, 04:30 UTC). With the zone unreadable, UTC.
lib_util::Instant roundToStartOfHour(lib_util::Instant t);

struct CivilDay {
  int year = 0;
  unsigned month = 0;
  unsigned day = 0;
};

// Parses exactly "YYYY-MM-DD" (four, two and two digits) naming a real
// calendar day; anything else is an error naming the text.
std::pair<CivilDay, lib_util::Error> ParseCivilDay(std::string_view text);

// The zone named `name` in the time-zone database (OS tzdata; the name is
// looked up, never read as a path). "UTC" is known. Error for an unknown name.
std::pair<const date::time_zone*, lib_util::Error> LoadZone(const std::string& name);

// The first instant of `day` in `zone`: 00:00:00.000 there, or the end of the
// clock change where midnight does not exist. Never throws.
lib_util::Instant StartOfDay(const date::time_zone* zone, CivilDay day);

}  // namespace data_save
