// The days on which a unit has measurement records, cut in a named time zone
// by one aggregation on the server; only one short document per day comes
// back.
#include "adapters/data_save/available_dates.h"

#include <chrono>
#include <exception>

#include "adapters/data_save/data_save_mongo.h"
#include "adapters/data_save/mongo/requests.h"
#include "lib_util/log/logger.h"
#include "lib_util/record/internal/bson_read.h"  // DayEntry is read here only

namespace data_save {

// One result of the aggregation: the day as "YYYY-MM-DD" text. Other keys
// ("_id") are ignored.
struct DayEntry {
  std::string LocalDate;
};

CTL_RECORD(DayEntry, CTL_FIELD(LocalDate, "localDate", "localDate"));

namespace log = lib_util::log;
using lib_util::Instant;
using mongo::BsonDoc;
namespace chr = std::chrono;

lib_util::Result<CivilDay> ParseCivilDay(std::string_view text) {
  auto fail = [&] {
    return lib_util::Result<CivilDay>{
        {}, lib_util::Error("cannot parse \"" + std::string(text) + "\" as a YYYY-MM-DD date")};
  };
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
  const chr::year_month_day ymd{
      chr::year{y}, chr::month{static_cast<unsigned>(m)}, chr::day{static_cast<unsigned>(d)}};
  if (!ymd.ok()) return fail();
  return {CivilDay{y, static_cast<unsigned>(m), static_cast<unsigned>(d)}, {}};
}

lib_util::Result<const date::time_zone*> LoadZone(const std::string& name) {
  try {
    return {date::locate_zone(name), {}};
  } catch (const std::exception&) {
    return {nullptr, lib_util::Error("unknown time zone " + name)};
  }
}

Instant StartOfDay(const date::time_zone* zone, CivilDay day) {
  const date::local_days local{date::year{day.year} / date::month{day.month} / date::day{day.day}};
  // choose::earliest never throws: for a midnight that does not exist it
  // answers the end of the gap, for one that exists twice the first.
  const auto sys = zone->to_sys(local, date::choose::earliest);
  return Instant(chr::time_point_cast<Instant::Duration>(sys));
}

namespace {

// match the unit -> add its local day text -> group by day -> day under "localDate".
BsonDoc DaysPipeline(const std::string& unitId, const std::string& timeZone) {
  BsonDoc unit;
  unit.Text("unit_id", unitId);
  BsonDoc match;
  match.Doc("$match", unit);

  BsonDoc to_string;
  to_string.Text("format", "%Y-%m-%d").Text("date", "$date_time").Text("timezone", timeZone);
  BsonDoc day_text;
  day_text.Doc("$dateToString", to_string);
  BsonDoc fields;
  fields.Doc("localDate", day_text);
  BsonDoc add_fields;
  add_fields.Doc("$addFields", fields);

  BsonDoc by_day;
  by_day.Text("_id", "$localDate");
  BsonDoc group;
  group.Doc("$group", by_day);

  BsonDoc moved;
  moved.Text("localDate", "$_id");
  BsonDoc project;
  project.Doc("$project", moved);

  BsonDoc pipeline;
  pipeline.Array("pipeline", {&match, &add_fields, &group, &project});
  return pipeline;
}

}  // namespace

lib_util::Result<std::vector<Instant>> mongoCtx::GetAvgAvailableDate(const std::string& unitId,
                                                                     const std::string& timeZone) {
  auto entry = Client();
  return getAvailableDatesCommon(unitId, timeZone, AverageOutputDataUnitTable(entry));
}

lib_util::Result<std::vector<Instant>> mongoCtx::GetOutputAvailableDate(
    const std::string& unitId, const std::string& timeZone) {
  auto entry = Client();
  return getAvailableDatesCommon(unitId, timeZone, OutputDataUnitTable(entry));
}

lib_util::Result<std::vector<Instant>> mongoCtx::getAvailableDatesCommon(
    const std::string& unitId,
    const std::string& timeZone,
    const mongo::Collection& collection) const {
  const std::string name = collection.Name();
  log::Debugf("Get available dates from collection '%s' for unit: '%s' with timezone: %s",
              name,
              unitId,
              timeZone);

  // The zone is looked up before anything is sent: an unknown name costs no request.
  auto [zone, zone_err] = LoadZone(timeZone);
  if (zone_err) {
    log::Errorf("Error loading timezone %s: %v", timeZone, zone_err);
    return {{}, zone_err};
  }

  // The cursor is closed when it goes out of scope, on every way out.
  auto cursor = mongo::FindCursor::Aggregate(collection, DaysPipeline(unitId, timeZone));
  if (cursor.find_error()) {
    log::Errorf("Error aggregating data from collection '%s' for unit %s: %v",
                name,
                unitId,
                cursor.find_error());
    return {{}, cursor.find_error()};
  }
  auto [days, read_err] = cursor.ReadAll<DayEntry>();
  if (read_err) {
    log::Errorf("Error decoding aggregation results for unit %s: %v", unitId, read_err);
    return {{}, read_err};
  }

  std::vector<Instant> dates;
  dates.reserve(days.size());
  for (const auto& entry : days) {
    auto [day, parse_err] = ParseCivilDay(entry.LocalDate);
    if (parse_err) {
      log::Errorf("Error parsing date string '%s': %v", entry.LocalDate, parse_err);
      continue;
    }
    dates.push_back(StartOfDay(zone, day));
  }
  log::Debugf("Found %d unique dates from collection '%s' for unit %s in timezone %s",
              dates.size(),
              name,
              unitId,
              timeZone);
  return {std::move(dates), {}};
}

}  // namespace data_save
