#include "adapters/data_save/time_window.h"

#include <time.h>

#include <chrono>
#include <limits>

namespace data_save {

using lib_util::Instant;
namespace chr = std::chrono;

Instant EarliestWindowStart() {
  static constexpr Instant kEarliest(
      Instant::TimePoint(chr::sys_days{chr::year::min() / chr::January / 1}));
  return kEarliest;
}

Instant AddSaturated(Instant t, Instant::Duration d) {
  using Rep = Instant::Duration::rep;
  const Rep a = t.UnixMicros();
  const Rep b = d.count();
  Rep sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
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
  const time_t secs = static_cast<time_t>(chr::floor<chr::seconds>(tp).time_since_epoch().count());
  struct tm local {};
  const long offset = localtime_r(&secs, &local) != nullptr ? local.tm_gmtoff : 0;
  const auto local_tp = tp + chr::seconds(offset);
  return Instant(chr::floor<chr::hours>(local_tp) - chr::seconds(offset));
}

}  // namespace data_save
