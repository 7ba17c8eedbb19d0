// Instant: an absolute time with microsecond resolution. Its default value is
// the zero instant 0001-01-01T00:00:00Z, which the records use for "not set".
// Stored in the database to the millisecond. A plain value; thread-safe as
// any value is.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace lib_util {

class Instant {
 public:
  using Duration = std::chrono::microseconds;
  using TimePoint = std::chrono::sys_time<Duration>;

  static constexpr TimePoint kZeroTimePoint =
      std::chrono::sys_days{std::chrono::year{1} / std::chrono::January / 1};

  constexpr Instant() = default;
  constexpr explicit Instant(TimePoint tp) : tp_(tp) {}

  // The instant `ms` milliseconds after 1970-01-01T00:00:00Z. A stored date
  // beyond the range of Instant (about 292 000 years either side) comes back
  // as the nearest end of that range.
  static Instant FromUnixMillis(int64_t ms) {
    // Whole days, so that splitting an instant into days cannot overflow either.
    constexpr int64_t kMaxDays = std::numeric_limits<int64_t>::max() / 86'400'000'000;
    constexpr int64_t kMaxMillis = kMaxDays * 86'400'000;
    ms = std::clamp(ms, -kMaxMillis, kMaxMillis);
    return Instant(TimePoint(std::chrono::milliseconds(ms)));
  }
  static Instant FromUnixMicros(int64_t us) { return Instant(TimePoint(Duration(us))); }
  // The instant of a system-clock time point (finer parts than microseconds dropped).
  template <class D>
  static Instant From(std::chrono::sys_time<D> t) {
    return Instant(std::chrono::floor<Duration>(t));
  }

  constexpr TimePoint time_point() const { return tp_; }
  constexpr bool IsZero() const { return tp_ == kZeroTimePoint; }

  // Milliseconds since 1970-01-01T00:00:00Z, rounded towards the past.
  int64_t UnixMillis() const {
    return std::chrono::floor<std::chrono::milliseconds>(tp_.time_since_epoch()).count();
  }
  int64_t UnixMicros() const { return tp_.time_since_epoch().count(); }
  // The same instant with the parts finer than a millisecond dropped (as stored).
  Instant TruncatedToMillis() const { return FromUnixMillis(UnixMillis()); }

  Instant operator+(Duration d) const { return Instant(tp_ + d); }
  Instant operator-(Duration d) const { return Instant(tp_ - d); }
  Duration operator-(Instant o) const { return tp_ - o.tp_; }

  friend constexpr auto operator<=>(const Instant&, const Instant&) = default;

  // RFC 3339 in UTC ("Z"), with as many fractional digits as needed (none for
  // a whole second), e.g. "2024-03-01T10:00:00.123Z".
  std::string RFC3339() const;
  // Parses RFC 3339 ("Z" or a "+hh:mm"/"-hh:mm" offset, optional fraction of
  // any length; digits past microseconds are dropped). Empty on malformed text.
  static std::optional<Instant> ParseRFC3339(std::string_view text);

 private:
  TimePoint tp_ = kZeroTimePoint;
};

// Default text form in log lines: "2006-01-02 15:04:05.123 +0000 UTC".
std::string LogText(const Instant& t, bool plus);

}  // namespace lib_util
