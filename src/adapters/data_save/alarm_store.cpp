// The alarms of the monitored units, in "alerts". An alarm is identified by
// its code and start instant.
#include "adapters/data_save/data_save_mongo.h"
#include "adapters/data_save/mongo/requests.h"
#include "lib_util/log/logger.h"

namespace data_save {

namespace log = lib_util::log;
using mongo::BsonDoc;

namespace {

using AlarmList = lib_util::Result<std::vector<entities::Alarm>>;

// {"$or": [{"end_time": null}, {"end_time": <zero instant>}]}
BsonDoc ActiveCondition() {
  // An alarm is active while it has no real end, which is matched in two forms: a null end_time,
  // which in MongoDB also matches a document without that field, and an end_time equal to a
  // default-constructed Instant.
  BsonDoc is_null, is_zero;
  is_null.Null("end_time");
  is_zero.Time("end_time", lib_util::Instant());
  BsonDoc cond;
  cond.Array("$or", {&is_null, &is_zero});
  return cond;
}

}  // namespace

// Saving an alarm again with the same code and start_time targets the same document, so its end
// can be filled in later; a changed start_time makes it another alarm.
lib_util::Error mongoCtx::SaveAlarm(const entities::Alarm& alarm) {
  log::Debug("Save Alarm:", alarm);
  // Encoding comes before Client(), so an alarm that cannot be encoded sends nothing to the
  // server.
  auto [doc, encode_err] = mongo::ToDoc(alarm);
  if (encode_err) {
    log::Error("fail to save alarm:", alarm);
    return encode_err;
  }
  BsonDoc by_code, by_start;
  by_code.Int("code", alarm.Code);
  by_start.Time("start_time", alarm.StartTime);
  BsonDoc filter = mongo::And({&by_code, &by_start});
  BsonDoc update;
  // With $set, stored fields that the encoded alarm does not contain keep their values.
  update.Doc("$set", doc);
  auto entry = Client();
  auto [result, err] = mongo::UpdateOne(AlarmsTableMongo(entry), filter, update, true);
  if (err) log::Error("fail to save alarm:", alarm);
  log::Debugf("%v", result);
  return err;
}

// Filters on target_id alone, so the unit's active and ended alarms both go.
lib_util::Error mongoCtx::DeleteAlarmsData(const std::string& unitId) {
  log::Debugf("Delete alarms data for unit : %s", unitId);
  auto entry = Client();
  BsonDoc filter;
  filter.Text("target_id", unitId);
  return mongo::DeleteMany(AlarmsTableMongo(entry), filter).second;
}

AlarmList mongoCtx::ListAlarms() {
  log::Debug("List alarms:");
  auto entry = Client();
  return mongo::ReadAllOrExit<entities::Alarm>(AlarmsTableMongo(entry), BsonDoc());
}

AlarmList mongoCtx::ListActiveAlarms() {
  log::Debug("ListActivesAlarms");
  BsonDoc active = ActiveCondition();
  BsonDoc filter = mongo::And({&active});
  auto entry = Client();
  return mongo::ReadAllOrExit<entities::Alarm>(AlarmsTableMongo(entry), filter);
}

// A field or value that FieldFilter refuses is answered with its error and an empty list, before
// any client is taken.
AlarmList mongoCtx::ListAlarmsBy(const std::string& fieldToFind, const std::string& ref) {
  log::Debug("ListAlarmsBy ", fieldToFind, " : ", ref);
  auto [filter, err] = FieldFilter(fieldToFind, ref);
  if (err) return {{}, err};
  auto entry = Client();
  return mongo::ReadAllOrExit<entities::Alarm>(AlarmsTableMongo(entry), filter);
}

// Both conditions must hold: an alarm of this target with a null end_time is listed, one with a
// real end instant is not.
AlarmList mongoCtx::ListActiveAlarmsForTarget(const std::string& target_id) {
  log::Debug("ListActiveAlarmsForTarget ", target_id);
  BsonDoc target;
  target.Text("target_id", target_id);
  BsonDoc active = ActiveCondition();
  BsonDoc filter = mongo::And({&target, &active});
  auto entry = Client();
  return mongo::ReadAllOrExit<entities::Alarm>(AlarmsTableMongo(entry), filter);
}

// Goes by start_time, not end_time: an alarm that began before dateTime stays, even if it ended
// later or is still active.
lib_util::Error mongoCtx::DeleteAlarmsDateGtCurrentDate(const std::string& unitId,
                                                        Instant dateTime) {
  log::Debugf("Delete alarms whos date time is gretter than given data for unit : %s", unitId);
  auto entry = Client();
  return mongo::DeleteMany(AlarmsTableMongo(entry),
                           mongo::TargetAfter("target_id", unitId, "start_time", dateTime))
      .second;
}

}  // namespace data_save
