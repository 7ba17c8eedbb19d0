// The calendar days of the available-dates query: the "YYYY-MM-DD" text the
// aggregation answers, the time zone it is cut in, and the first instant of
// such a day in that zone.
//
// Stateless functions, safe from any thread.
#pragma once

#include <date/tz.h>

#include <string>
#include <string_view>
#include <utility>

#include "lib_util/error.h"
#include "lib_util/time/instant.h"

namespace data_save {

struct CivilDay {
  int year = 0;
  unsigned month = 0;
  unsigned day = 0;
};

// Parses exactly "YYYY-MM-DD" (four, two and two digits) naming a real
// calendar day; anything else is an error naming the text.
lib_util::Result<CivilDay> ParseCivilDay(std::string_view text);

// The zone named `name` in the time-zone database (OS tzdata; the name is
// looked up, never read as a path). "UTC" is known. Error for an unknown name.
lib_util::Result<const date::time_zone*> LoadZone(const std::string& name);

// The first instant of `day` in `zone`: 00:00:00.000 there, or the end of the
// clock change where midnight does not exist. Never throws.
lib_util::Instant StartOfDay(const date::time_zone* zone, CivilDay day);

}  // namespace data_save
