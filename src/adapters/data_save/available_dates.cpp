// The days on which a unit has measurement records, cut in a named time zone
// by one aggregation on the server; only one short document per day comes
// back.
#include "adapters/data_save/data_save_mongo.h"
#include "adapters/data_save/measurement_time.h"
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

std::pair<std::vector<Instant>, lib_util::Error> mongoCtx::GetAvgAvailableDate(
    const std::string& unitId, const std::string& timeZone) {
  auto entry = Client();
  return getAvailableDatesCommon(unitId, timeZone, AverageOutputDataUnitTable(entry));
}

std::pair<std::vector<Instant>, lib_util::Error> mongoCtx::GetOutputAvailableDate(
    const std::string& unitId, const std::string& timeZone) {
  auto entry = Client();
  return getAvailableDatesCommon(unitId, timeZone, OutputDataUnitTable(entry));
}

std::pair<std::vector<Instant>, lib_util::Error> mongoCtx::getAvailableDatesCommon(
    const std::string& unitId, const std::string& timeZone,
    const mongo::Collection& collection) const {
  const std::string name = collection.Name();
  log::Debugf("Get available dates from collection '%s' for unit: '%s' with timezone: %s", name,
              unitId, timeZone);

  // The zone is looked up before anything is sent: an unknown name costs no request.
  auto [zone, zone_err] = LoadZone(timeZone);
  if (zone_err) {
    log::Errorf("Error loading timezone %s: %v", timeZone, zone_err);
    return {{}, zone_err};
  }

  // The cursor is closed when it goes out of scope, on every way out.
  auto cursor = mongo::FindCursor::Aggregate(collection, DaysPipeline(unitId, timeZone));
  if (cursor.find_error()) {
    log::Errorf("Error aggregating data from collection '%s' for unit %s: %v", name, unitId,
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
              dates.size(), name, unitId, timeZone);
  return {std::move(dates), {}};
}

}  // namespace data_save
