// The measurement series of the units: instantaneous records in
// "output_data_unit" and averages in "average_output_data_unit". Every dated
// query and deletion filters on the unit and "date_time", which the compound
// index {"date_time": 1, "unit_id": 1} serves.
#include <chrono>

#include "adapters/data_save/data_save_mongo.h"
#include "adapters/data_save/mongo/requests.h"
#include "adapters/data_save/time_window.h"
#include "lib_util/log/logger.h"
#include "lib_util/time/clock.h"

namespace data_save {

namespace log = lib_util::log;
using entities::AverageOutputDataUnit;
using entities::OutputDataUnit;
using lib_util::Instant;
using mongo::BsonDoc;
using mongo::FindOrExit;  // the find of a time-window read: a failed find ends the process

namespace {

// {"$and": [{"unit_id": unitId}, {"date_time": conditions}]}
BsonDoc TimeFilter(const std::string& unitId, const BsonDoc& conditions) {
  BsonDoc unit;
  unit.Text("unit_id", unitId);
  BsonDoc dated;
  dated.Doc("date_time", conditions);
  // And takes the parts by address and copies their bytes into the new filter, so the two locals
  // need to live only until it returns.
  return mongo::And({&unit, &dated});
}

// Both ends are excluded: between 10:00 and 11:00, a record dated exactly 10:00 or 11:00 does not
// match. If the first instant is not before the second, nothing matches.
BsonDoc Between(Instant after, Instant before) {
  BsonDoc cond;
  cond.Time("$gt", after).Time("$lt", before);
  return cond;
}

// Has no date condition, so a deletion given this filter empties the unit's whole series in that
// collection.
BsonDoc UnitFilter(const std::string& unitId) {
  BsonDoc filter;
  filter.Text("unit_id", unitId);
  return filter;
}

// Every document read, or an empty list with the reading's error.
template <class R>
lib_util::Result<std::vector<R>> ReadWindow(mongo::FindCursor& cursor) {
  auto [list, err] = cursor.ReadAll<R>();
  // Documents read before the error are dropped, so a caller never takes a cut-off window for a
  // complete one.
  if (err) return {{}, err};
  return {std::move(list), {}};
}

// Inserts the record; the new document's "_id" comes first, as the server
// would place it.
template <class R>
lib_util::Result<mongo::InsertResult> Insert(const mongo::Collection& coll, const R& rec) {
  // A record that cannot be encoded is answered here, before anything is sent to the server.
  auto [doc, err] = mongo::ToDoc(rec);
  if (err) return {{}, err};
  return mongo::InsertOneWithId(coll, doc);
}

// Looks up the record's own "id" field as text, not MongoDB's "_id". The record is returned even
// beside an error, so callers must check the error before using it.
template <class R>
lib_util::Result<R> FindById(const mongo::Collection& coll, const std::string& id) {
  BsonDoc filter;
  filter.Text("id", id);
  R rec;
  auto err = mongo::FindOneInto(coll, filter, rec);
  if (err) log::Warn(err.message());
  return {std::move(rec), err};
}

}  // namespace

lib_util::Error mongoCtx::SaveOutputDataUnit(const OutputDataUnit& output) {
  log::Debugf("Save Output DAta Unit:%v", output);
  auto entry = Client();
  auto [result, err] = Insert(OutputDataUnitTable(entry), output);
  // Written on both outcomes: after a failed encoding the result is just a default value, and only
  // err tells whether the record was stored.
  log::Debug(result);
  return err;
}

lib_util::Error mongoCtx::SaveAverageOutputDataUnit(const AverageOutputDataUnit& averageOutput) {
  log::Info("Save Average Output:", averageOutput);
  auto entry = Client();
  auto [result, err] = Insert(AverageOutputDataUnitTable(entry), averageOutput);
  log::Info(result);
  return err;
}

// The window has no upper end, so records dated ahead of the clock are returned too. At 10:40 with
// 2 hours it holds everything after 08:40; a huge count is saturated by HoursBefore instead of
// wrapping. No sort is requested, so callers must not rely on the order.
lib_util::Result<std::vector<OutputDataUnit>> mongoCtx::GetOutputDataUnitSince(
    const std::string& unitId, uint64_t hours) {
  const Instant start = HoursBefore(lib_util::clock::Now(), hours);
  BsonDoc cond;
  cond.Time("$gt", start);
  // Declared before the cursor and therefore destroyed after it, so the entry outlives the reading
  // of the results.
  auto entry = Client();
  auto cursor = FindOrExit(OutputDataUnitTable(entry), TimeFilter(unitId, cond), nullptr);
  return ReadWindow<OutputDataUnit>(cursor);
}

// The start is rounded down to the local hour and is itself included: at 10:40 with 2 hours, 08:40
// becomes 08:00, and an average dated exactly 08:00 is returned. With "$gt" that first average
// would be lost.
lib_util::Result<std::vector<AverageOutputDataUnit>> mongoCtx::GetAverageOutputDataUnitSince(
    const std::string& unitId, uint64_t hours) {
  const Instant timeStart = roundToStartOfHour(HoursBefore(lib_util::clock::Now(), hours));
  BsonDoc cond;
  cond.Time("$gte", timeStart);
  BsonDoc oldest_first;
  oldest_first.Int32("date_time", 1);
  BsonDoc opts;
  // The other window reads pass no options, so this is the only one whose order callers can rely
  // on.
  opts.Doc("sort", oldest_first);
  auto entry = Client();
  auto cursor = FindOrExit(AverageOutputDataUnitTable(entry), TimeFilter(unitId, cond), &opts);
  log::Debug("PPPPPPPPPPPPPPPPPPPPPPPPPPPPP timeStart = ", timeStart, "hours = ", hours);
  auto answer = ReadWindow<AverageOutputDataUnit>(cursor);
  log::Debug("PPPPPPPPPPPPPPPPPPPPPPPPPPPPP resultsresultsresultsresults = ", answer.first.size());
  return answer;
}

lib_util::Result<std::vector<OutputDataUnit>> mongoCtx::GetOutputDataForDay(
    const std::string& unitId, Instant timeForDay) {
  // Nothing here rounds to midnight: the window starts at the instant given, which the caller must
  // set to the start of the day. From 00:00:00 it reaches 23:59:59; from 06:00:00 it would run to
  // 05:59:59 the next day. The saturated sum keeps an extreme instant from overflowing.
  const Instant dayEnd = AddSaturated(timeForDay, std::chrono::seconds(86399));
  auto entry = Client();
  auto cursor = FindOrExit(
      OutputDataUnitTable(entry), TimeFilter(unitId, Between(timeForDay, dayEnd)), nullptr);
  log::Warn(timeForDay);
  return ReadWindow<OutputDataUnit>(cursor);
}

lib_util::Result<std::vector<OutputDataUnit>> mongoCtx::GetOutputDataTimeRange(
    const std::string& unitId, Instant startTime, Instant endTime) {
  log::Debug("TimeStart:", startTime, "TimeEnd:", endTime);
  auto entry = Client();
  auto cursor = FindOrExit(
      OutputDataUnitTable(entry), TimeFilter(unitId, Between(startTime, endTime)), nullptr);
  // Kept in a variable so that its size can be logged; after a reading error the list is empty and
  // the logged count is 0.
  auto answer = ReadWindow<OutputDataUnit>(cursor);
  log::Debug("List of data output for date range:",
             startTime,
             " to ",
             endTime,
             " count:",
             answer.first.size());
  return answer;
}

// Uses the same exclusive bounds as GetOutputDataTimeRange, and unlike
// GetAverageOutputDataUnitSince it neither rounds the start nor sorts.
lib_util::Result<std::vector<AverageOutputDataUnit>> mongoCtx::GetAverageOutputTimeRange(
    const std::string& unitId, Instant startTime, Instant endTime) {
  auto entry = Client();
  auto cursor = FindOrExit(
      AverageOutputDataUnitTable(entry), TimeFilter(unitId, Between(startTime, endTime)), nullptr);
  return ReadWindow<AverageOutputDataUnit>(cursor);
}

lib_util::Result<OutputDataUnit> mongoCtx::GetOutputDataUnitById(const std::string& id) {
  log::Debugf("Find inst data by id: '%s'", id);
  auto entry = Client();
  return FindById<OutputDataUnit>(OutputDataUnitTable(entry), id);
}

lib_util::Result<AverageOutputDataUnit> mongoCtx::GetAverageOutputDataUnitById(
    const std::string& id) {
  log::Debugf("Find average by id: '%s'", id);
  auto entry = Client();
  return FindById<AverageOutputDataUnit>(AverageOutputDataUnitTable(entry), id);
}

// Counts the averages only; the instantaneous records are not included. The count is converted to
// unsigned whatever the error says, so check the error first.
lib_util::Result<uint64_t> mongoCtx::GetTotalMeasuresForUnit(const std::string& unitId) {
  auto entry = Client();
  auto [count, err] = mongo::CountDocuments(AverageOutputDataUnitTable(entry), UnitFilter(unitId));
  return {static_cast<uint64_t>(count), err};
}

lib_util::Error mongoCtx::DeleteOutputData(const std::string& unitId) {
  log::Debugf("Delete output data for unit : %s", unitId);
  auto entry = Client();
  // Only the error half of the answer is kept, so callers do not learn how many records were
  // removed.
  return mongo::DeleteMany(OutputDataUnitTable(entry), UnitFilter(unitId)).second;
}

lib_util::Error mongoCtx::DeleteAverageData(const std::string& unitId) {
  log::Debugf("Delete average data for unit : %s", unitId);
  auto entry = Client();
  return mongo::DeleteMany(AverageOutputDataUnitTable(entry), UnitFilter(unitId)).second;
}

lib_util::Error mongoCtx::DeleteOldOutputData(const std::string& unitId, Instant dateTime) {
  log::Debugf("Delete old output data for unit : %s", unitId);
  BsonDoc cond;
  // The bound is strict: a record dated exactly dateTime stays. DeleteOutputDateGtCurrentDate is
  // strict as well, so calling both with one instant keeps just the records of that instant.
  cond.Time("$lt", dateTime);
  auto entry = Client();
  return mongo::DeleteMany(OutputDataUnitTable(entry), TimeFilter(unitId, cond)).second;
}

// Touches the averages only; the instantaneous records of the same period need their own call to
// DeleteOldOutputData.
lib_util::Error mongoCtx::DeleteOldAverageData(const std::string& unitId, Instant dateTime) {
  log::Debugf("Delete old average data for unit : %s", unitId);
  BsonDoc cond;
  cond.Time("$lt", dateTime);
  auto entry = Client();
  return mongo::DeleteMany(AverageOutputDataUnitTable(entry), TimeFilter(unitId, cond)).second;
}

// Compares with the instant passed in and does not read the clock, so the caller decides what
// counts as current.
lib_util::Error mongoCtx::DeleteOutputDateGtCurrentDate(const std::string& unitId,
                                                        Instant dateTime) {
  log::Debugf("Delete output whos date time is gretter than given data for unit : %s", unitId);
  BsonDoc cond;
  cond.Time("$gt", dateTime);
  auto entry = Client();
  return mongo::DeleteMany(OutputDataUnitTable(entry), TimeFilter(unitId, cond)).second;
}

// Averages counterpart with the same strict bound: given 10:00, the average dated 10:00 stays and
// the one dated 11:00 is deleted.
lib_util::Error mongoCtx::DeleteAverageDateGtCurrentDate(const std::string& unitId,
                                                         Instant dateTime) {
  BsonDoc cond;
  cond.Time("$gt", dateTime);
  auto entry = Client();
  return mongo::DeleteMany(AverageOutputDataUnitTable(entry), TimeFilter(unitId, cond)).second;
}

}  // namespace data_save
