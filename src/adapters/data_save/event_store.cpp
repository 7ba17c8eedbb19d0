// The controller's event journal, in "events": events are inserted, listed
// (whole, by field, by unit within a time window) and deleted by unit; never
// updated.
#include "adapters/data_save/data_save_mongo.h"
#include "adapters/data_save/mongo/requests.h"
#include "adapters/data_save/time_window.h"
#include "lib_util/log/logger.h"
#include "lib_util/time/clock.h"

namespace data_save {

namespace log = lib_util::log;
using mongo::BsonDoc;

namespace {

using EventList = lib_util::Result<std::vector<entities::Event>>;

}  // namespace

// Encodes the event first, so one that cannot be turned into a document is refused before a client
// is taken and nothing is inserted. No lookup by "id" is made here for an event already stored.
lib_util::Error mongoCtx::SaveEvent(const entities::Event& event) {
  log::Debugf("SaveEvent %+v", event);
  auto [doc, encode_err] = mongo::ToDoc(event);
  if (encode_err) return encode_err;
  auto entry = Client();
  auto [result, err] = mongo::InsertOneWithId(EventsTableMongo(entry), doc);
  log::Debugf("%v", result);
  return err;
}

EventList mongoCtx::ListEventsBy(const std::string& fieldToFind, const std::string& ref) {
  log::Debug("List events:");
  auto [filter, err] = FieldFilter(fieldToFind, ref);
  // A field or value that FieldFilter refuses ends the call here, before the collection is read.
  if (err) return {{}, err};
  auto entry = Client();
  return mongo::ReadAllOrExit<entities::Event>(EventsTableMongo(entry), filter);
}

EventList mongoCtx::ListEvents() {
  log::Debug("List events:");
  auto entry = Client();
  return mongo::ReadAllOrExit<entities::Event>(EventsTableMongo(entry), BsonDoc());
}

// Builds the filter from one fixed condition and up to two optional ones. Zero switches an
// optional condition off: forDays 0 and eventCode 0 match on "target_id" alone, while forDays 24
// and eventCode 7 require all three. A code of 0 therefore cannot be searched for.
EventList mongoCtx::GetEventsByUnit(const std::string& unitId, int64_t forDays, int64_t eventCode) {
  lib_util::Instant start = HoursBefore(lib_util::clock::Now(), forDays, FirstInstant());
  // Declared at function level because the list holds pointers to them, which must stay valid
  // until And has read them.
  BsonDoc target, after, by_code;
  target.Text("target_id", unitId);
  std::vector<const BsonDoc*> conditions{&target};
  if (forDays != 0) {
    BsonDoc gt;
    // The bound is strict: an event dated exactly at start is left out.
    gt.Time("$gt", start);
    after.Doc("date_time", gt);
    conditions.push_back(&after);
  }
  if (eventCode != 0) {
    by_code.Int("code", eventCode);
    conditions.push_back(&by_code);
  }
  auto entry = Client();
  return mongo::ReadAllOrExit<entities::Event>(EventsTableMongo(entry), mongo::And(conditions));
}

lib_util::Result<entities::Event> mongoCtx::GetEventById(const std::string& id) {
  log::Debugf("Find event by id: '%s'", id);
  BsonDoc filter;
  filter.Text("id", id);
  entities::Event event;
  auto entry = Client();
  if (auto err = mongo::FindOneInto(EventsTableMongo(entry), filter, event)) {
    log::Warn(err);
    // The event is returned beside the error, so callers must check the error before using it.
    return {event, err};
  }
  return {event, {}};
}

lib_util::Error mongoCtx::DeleteEventsData(const std::string& unitId) {
  log::Debugf("Delete events data for unit : %s", unitId);
  BsonDoc filter;
  filter.Text("target_id", unitId);
  auto entry = Client();
  return mongo::DeleteMany(EventsTableMongo(entry), filter).second;
}

// The cut-off is the caller's dateTime; the clock is not read here, despite the name.
lib_util::Error mongoCtx::DeleteEventsDateGtCurrentDate(const std::string& unitId,
                                                        Instant dateTime) {
  log::Debugf("Delete events whos date time is gretter than given data for unit : %s", unitId);
  auto entry = Client();
  return mongo::DeleteMany(EventsTableMongo(entry),
                           mongo::TargetAfter("target_id", unitId, "date_time", dateTime))
      .second;
}

}  // namespace data_save
