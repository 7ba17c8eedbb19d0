// Persistence: every store operation of the controller's database, as the
// alert sender, the second screen, the connection check and the import see
// the persistence context. Implementations are safe for concurrent access from
// multiple threads without external synchronization.
//
// Records are passed and answered by value. Lists come in the order the server
// returns the documents unless an operation says otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "entities/alarm.h"
#include "entities/pending_message.h"
#include "lib_util/error.h"
#include "lib_util/time/instant.h"
#include "uses_cases/interfaces/general_persistence.h"

namespace interfaces {

class Persistence : public GeneralPersistence {
 public:
  using Error = lib_util::Error;
  using Instant = lib_util::Instant;

  // Collection names.
  virtual std::string GetAlarmsTableMongoName() = 0;                 // "alerts"
  virtual std::string GetAverageOutputDataUnitTableName() = 0;       // "average_output_data_unit"
  virtual std::string GetEventsTableMongoName() = 0;                 // "events"
  virtual std::string GetOutputDataUnitTableName() = 0;              // "output_data_unit"
  virtual std::string GetUnitTableMongoName() = 0;                   // "equipments"

  // Pending messages.

  // Replaces the pending message with the same "id" whatever its type, or
  // inserts it. An empty Id is refused with "trying to save an empty pending
  // message" and nothing is written; otherwise the server's error, if any.
  virtual Error SavePendingMessage(const entities::PendingMessage& pMessage) = 0;
  // Saves the messages in order, each exactly as SavePendingMessage would
  // (same refusals, log lines and errors; two messages with one Id end with
  // the second), answering one error per message. An implementation may send
  // them in batches; a failing message affects only itself, except that once
  // the server is unreachable the rest fail at once with that error.
  virtual std::vector<Error> SavePendingMessages(
      const std::vector<entities::PendingMessage>& messages) {
    std::vector<Error> errors;
    errors.reserve(messages.size());
    for (const auto& m : messages) errors.push_back(SavePendingMessage(m));
    return errors;
  }
  // At most 10 000 messages of the type not flagged do-not-retry, the count of
  // all messages of the type (flagged included; 0 if the count fails), and the
  // find's or the reading's error. Never ends the process.
  virtual std::tuple<std::vector<entities::PendingMessage>, int64_t, Error> ListPendingMessage(
      const std::string& typeMessage) = 0;
  // Deletes the message with this id and type; a miss is no error.
  virtual Error DeletePendingMessage(const std::string& id, const std::string& typeMessage) = 0;
  // Clears every do-not-retry flag.
  virtual Error RemoveDoNotRetryFlag() = 0;
  // Counts the flagged messages (true) or the unflagged ones (false), all
  // types; 0 when the count fails.
  virtual int64_t CountPendindMessages(bool onlyDoNotRetry) = 0;

  // Alarms.

  // Upserts the alarm keyed by code and start instant with $set: stored keys
  // the record does not write keep their values. Answers the server's error.
  virtual Error SaveAlarm(const entities::Alarm& alarm) = 0;
  // Deletes every alarm whose "target_id" is unitId.
  virtual Error DeleteAlarmsData(const std::string& unitId) = 0;
  // The four lists end the process (fatal line, status 1) when the find
  // fails; a failure while reading is answered with what was read before it.
  virtual std::pair<std::vector<entities::Alarm>, Error> ListAlarms() = 0;
  // Alarms with no end: "end_time" missing, null or the zero instant.
  virtual std::pair<std::vector<entities::Alarm>, Error> ListActiveAlarms() = 0;
  // Alarms whose field equals ref (a text; for "code" the integer it spells,
  // and no alarm with the conversion error when it spells none). A field name
  // starting with "$" is refused before any request.
  virtual std::pair<std::vector<entities::Alarm>, Error> ListAlarmsBy(
      const std::string& fieldToFind, const std::string& ref) = 0;
  // Active alarms of one target.
  virtual std::pair<std::vector<entities::Alarm>, Error> ListActiveAlarmsForTarget(
      const std::string& target_id) = 0;
  // Deletes the unit's alarms that start strictly after dateTime.
  virtual Error DeleteAlarmsDateGtCurrentDate(const std::string& unitId, Instant dateTime) = 0;

  // --- events, advices, controller, tokens, devices (begin) ---
  // --- events, advices, controller, tokens, devices (end) ---

  // --- units, gauges, measurements, available dates (begin) ---
  // --- units, gauges, measurements, available dates (end) ---

  // --- configuration export and import (begin) ---
  // --- configuration export and import (end) ---
};

}  // namespace interfaces
