// Persistence: every store operation of the controller's database, as the
// alert sender, the second screen, the connection check and the import see
// the persistence context. Implementations are safe for concurrent access from
// multiple threads without external synchronization.
//
// Records are passed and answered by value. Lists come in the order the server
// returns the documents unless an operation says otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "entities/advice.h"
#include "entities/alarm.h"
#include "entities/controller.h"
#include "entities/events.h"
#include "entities/gauge.h"
#include "entities/idevice.h"
#include "entities/output_data.h"
#include "entities/pending_message.h"
#include "entities/tokens.h"
#include "entities/unit.h"
#include "lib_util/error.h"
#include "lib_util/time/instant.h"
#include "uses_cases/interfaces/general_persistence.h"

namespace interfaces {

class Persistence : public GeneralPersistence {
 public:
  using Error = lib_util::Error;
  using Instant = lib_util::Instant;

  // Collection names.
  virtual std::string GetAlarmsTableMongoName() = 0;            // "alerts"
  virtual std::string GetAverageOutputDataUnitTableName() = 0;  // "average_output_data_unit"
  virtual std::string GetEventsTableMongoName() = 0;            // "events"
  virtual std::string GetOutputDataUnitTableName() = 0;         // "output_data_unit"
  virtual std::string GetUnitTableMongoName() = 0;              // "equipments"

  // Pending messages.

  // Replaces the pending message with the same "id" whatever its type, or
  // inserts it. An empty Id is refused with "trying to save an empty pending
  // message" and nothing is written; otherwise the server's error, if any.
  virtual Error SavePendingMessage(const entities::PendingMessage& pMessage) = 0;
  // Saves, in order, the messages that `next` hands out until it answers
  // none, each exactly as SavePendingMessage would (same refusals, errors and
  // log lines; two messages with one Id end with the second). For each
  // message, in the same order, calls `before` right before that message's
  // log lines and `done` with its error right after them: the caller's own
  // lines then fall where a loop of single saves would put them. An
  // implementation may send the messages in groups (so `next` may run ahead
  // of the reports); a failing message affects only itself, except that once
  // the server is unreachable the rest fail at once with that error. A
  // message is answered saved only when the server acknowledged it: one that
  // a failed request carried, or that a request cut short never sent, gets
  // an error.
  virtual void SavePendingMessages(
      const std::function<std::optional<entities::PendingMessage>()>& next,
      const std::function<void()>& before,
      const std::function<void(const Error&)>& done) {
    while (auto m = next()) {
      before();
      done(SavePendingMessage(*m));
    }
  }
  // The same for a list, answering one error per message.
  std::vector<Error> SavePendingMessages(const std::vector<entities::PendingMessage>& messages) {
    std::vector<Error> errors;
    errors.reserve(messages.size());
    size_t i = 0;
    SavePendingMessages(
        [&]() -> std::optional<entities::PendingMessage> {
          if (i == messages.size()) return std::nullopt;
          return messages[i++];
        },
        [] {},
        [&](const Error& e) { errors.push_back(e); });
    return errors;
  }
  // At most 10 000 messages of the type not flagged do-not-retry, the count of
  // all messages of the type (flagged included; 0 if the count fails), and the
  // find's or the reading's error. Never ends the process.
  virtual lib_util::ResultTuple<std::vector<entities::PendingMessage>, int64_t> ListPendingMessage(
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
  virtual lib_util::Result<std::vector<entities::Alarm>> ListAlarms() = 0;
  // Alarms with no end: "end_time" missing, null or the zero instant.
  virtual lib_util::Result<std::vector<entities::Alarm>> ListActiveAlarms() = 0;
  // Alarms whose field equals ref (a text; for "code" the integer it spells,
  // and no alarm with the conversion error when it spells none). A field name
  // starting with "$" is refused before any request.
  virtual lib_util::Result<std::vector<entities::Alarm>> ListAlarmsBy(
      const std::string& fieldToFind, const std::string& ref) = 0;
  // Active alarms of one target.
  virtual lib_util::Result<std::vector<entities::Alarm>> ListActiveAlarmsForTarget(
      const std::string& target_id) = 0;
  // Deletes the unit's alarms that start strictly after dateTime.
  virtual Error DeleteAlarmsDateGtCurrentDate(const std::string& unitId, Instant dateTime) = 0;

  // Events ("events"): inserted, never updated.

  // Inserts the event (saving it twice stores two documents); the server's error.
  virtual Error SaveEvent(const entities::Event& event) = 0;
  // Events whose field equals ref (a text; for "code" the integer it spells,
  // and no event with the conversion error when it spells none). A field name
  // starting with "$" is refused before any request. Ends the process (fatal
  // line, status 1) when the find fails; a reading failure is answered with the
  // events read before it.
  virtual lib_util::Result<std::vector<entities::Event>> ListEventsBy(
      const std::string& fieldToFind, const std::string& ref) = 0;
  // Every event; ends the process when the find fails, as ListEventsBy.
  virtual lib_util::Result<std::vector<entities::Event>> ListEvents() = 0;
  // The unit's events ("target_id"), dated strictly after now minus forDays
  // hours (0: no limit) and of code eventCode (0: every code). Ends the process
  // when the find fails, as ListEventsBy.
  virtual lib_util::Result<std::vector<entities::Event>> GetEventsByUnit(const std::string& unitId,
                                                                         int64_t forDays,
                                                                         int64_t eventCode) = 0;
  // The first event whose "id" is id. Not found: the empty event and the
  // no-document error; a reading failure: the fields read before it and the
  // error (both logged as a warning).
  virtual lib_util::Result<entities::Event> GetEventById(const std::string& id) = 0;
  // Deletes every event of the unit; a miss is no error.
  virtual Error DeleteEventsData(const std::string& unitId) = 0;
  // Deletes the unit's events dated strictly after dateTime; a miss is no error.
  virtual Error DeleteEventsDateGtCurrentDate(const std::string& unitId, Instant dateTime) = 0;

  // Advices ("advices"): inserted, never updated.

  // Inserts the advice (saving it twice stores two documents); the server's error.
  virtual Error SaveAdvice(const entities::Advice& advice) = 0;
  // Deletes one advice whose "advice_id" is adviceId; a miss is no error.
  virtual Error DeleteAdvice(const std::string& adviceId) = 0;
  // Every advice; ends the process (fatal line, status 1) when the find fails;
  // a reading failure is answered with the advices read before it.
  virtual lib_util::Result<std::vector<entities::Advice>> ListAdvices() = 0;

  // The controller record, the one document of "controller".

  // The stored controller. None stored: the empty record and "no controller
  // found". Several stored: the first is kept and answered, the others are
  // deleted (a failed deletion: the empty record and "failed to clear
  // ControllerTable: <error>"). A "time_zone" that does not read is dropped
  // (TimeZone empty, no error); any other failure: the record as read and the
  // error.
  virtual lib_util::Result<entities::ControllerConfig> GetController() = 0;
  // Replaces the stored controller whole, or inserts it, with Type
  // "controller"; the server's error.
  virtual Error SaveController(const entities::ControllerConfig& controller) = 0;

  // The token black list, the one document of "black_listed_tokens".

  // The stored list, never an error. None stored: the empty list, which is
  // then stored. A list that cannot be read: what was read, logged as a
  // warning, and the stored document is left as it is.
  virtual lib_util::Result<entities::ListOfBlackListedTokens> GetListBlackListedTokens() = 0;
  // Replaces the stored list, or inserts it; the server's error.
  virtual Error SetListBlackListedTokens(const entities::ListOfBlackListedTokens& list) = 0;

  // Devices ("devices"): measure cards, GPIO cards, energy meters.

  // The first device whose field equals ref (as text), typed by its "type".
  // Not found or unreadable: no device and ElementDoesNotExists. A field name
  // starting with "$" is refused before any request.
  virtual lib_util::Result<entities::IDevice> FindDeviceBy(const std::string& fieldToFind,
                                                           const std::string& ref) = 0;
  // The devices of this kind whose field equals value (fieldToFind "type": all
  // of the kind); documents that do not read are skipped. None, or a failed
  // find: no devices and ElementDoesNotExists; a failure while reading the
  // cursor: no devices and that error. A "$" field name is refused.
  virtual lib_util::Result<std::vector<entities::IDevice>> FindDevicesByFieldAndType(
      const std::string& fieldToFind,
      const std::string& value,
      const entities::DeviceType& typeDevice) = 0;
  // Sets every key of the record in the document with its head's Id (other
  // stored keys stay), or inserts it. An empty Id is refused with "ID is
  // empty" and nothing is written; otherwise the server's error.
  virtual Error SaveDevice(const entities::IDevice& idevice) = 0;
  // Renames a device's "id". A miss is no error; a taken new id answers the
  // server's duplicate-key error.
  virtual Error UpdateDeviceId(const std::string& oldDeviceId, const std::string& newDeviceId) = 0;
  // Deletes the device with this id; a miss is no error.
  virtual Error DeleteDevice(const std::string& deviceId) = 0;
  // Every device, typed. Ends the process (fatal line, status 1) when the find
  // fails; a reading failure: no devices and the error.
  virtual lib_util::Result<std::vector<entities::IDevice>> ListDevices() = 0;
  // The device with this id read as a GPIO card. Not found, unreadable or not
  // of type "gpio": the record (empty unless found) and "The element was not
  // of type GPIO".
  virtual lib_util::Result<entities::ModuleGPIO> FindGpioById(const std::string& GpioId) = 0;
  // Replaces the device with the card's MAC address whole, or inserts it, with
  // Type "gpio". An empty MAC address is refused with "MAC address is empty"
  // and nothing is written; otherwise the server's error (duplicate key when
  // the inserted card's id is taken).
  virtual Error SaveGpio(const entities::ModuleGPIO& gpio) = 0;
  // The device with this id read as a measure card. Not found: the empty
  // record and the no-document error; another kind: the document as read and
  // "the element was not of type Measure".
  virtual lib_util::Result<entities::ModuleMeasure> FindMeasureById(
      const std::string& measureId) = 0;
  // As SaveGpio, with Type "measure".
  virtual Error SaveMeasure(const entities::ModuleMeasure& measure) = 0;
  // As FindMeasureById, for "energy": "the element was not of type Energy".
  virtual lib_util::Result<entities::ModuleEnergy> FindEnergyById(const std::string& energyId) = 0;
  // Replaces the device with the meter's id whole, or inserts it, with Type
  // "energy". An empty Id is refused with "ID is empty" and nothing is
  // written; otherwise the server's error.
  virtual Error SaveEnergy(const entities::ModuleEnergy& energy) = 0;

  // Units ("equipments", one document per unit keyed by "id").

  // The unit whose "id" is unitId. Not found: an empty Unit and the
  // no-document error; otherwise the request's or the reading's error beside
  // what was read.
  virtual lib_util::Result<entities::Unit> FindUnitById(const std::string& unitId) = 0;
  // Stores the unit with "type" "unit", replacing the document with its "id"
  // or inserting one. An incomplete unit (no name or no id) is refused with
  // "the unit data is not complete" and nothing is written.
  virtual Error SaveUnit(const entities::Unit& unit) = 0;
  // Deletes the unit's document only; a miss is no error.
  virtual Error DeleteUnit(const std::string& unitId) = 0;
  // Every unit in the collection's natural order; an empty list with the
  // error when the find or the reading fails. Never ends the process.
  virtual lib_util::Result<std::vector<entities::Unit>> ListUnits() = 0;

  // Gauge calibrations ("gauge_list", keyed by "id").

  // Replaces the calibration with its "id" or inserts it; the server's error.
  virtual Error SaveGaugeCalibration(const entities::GaugeCalibre& gaugeCalib) = 0;
  // The calibration with this "id"; not found: an empty record and the
  // no-document error.
  virtual lib_util::Result<entities::GaugeCalibre> FindGaugeCalibration(const std::string& id) = 0;
  // Every calibration; a document that does not read is skipped. An empty list
  // with the error when the find or the cursor fails.
  virtual lib_util::Result<std::vector<entities::GaugeCalibre>> GetGaugeList() = 0;
  // Deletes one calibration; a miss is no error.
  virtual Error DeleteGaugeCalibration(const std::string& id) = 0;
  // Deletes every calibration; an empty list is no error.
  virtual Error DeleteAllGaugeCalibration() = 0;

  // Measurements: instantaneous ("output_data_unit") and averaged
  // ("average_output_data_unit") records. The five time-window reads end the
  // process (fatal line, status 1) when the find fails; a failure while
  // reading answers an empty list with its error; nothing found is an empty
  // list and no error.

  // Inserts the record as it is (saving it twice stores it twice).
  virtual Error SaveOutputDataUnit(const entities::OutputDataUnit& output) = 0;
  virtual Error SaveAverageOutputDataUnit(const entities::AverageOutputDataUnit& averageOutput) = 0;
  // The unit's instantaneous records dated strictly after now - hours.
  virtual lib_util::Result<std::vector<entities::OutputDataUnit>> GetOutputDataUnitSince(
      const std::string& unitId, uint64_t hours) = 0;
  // The unit's instantaneous records strictly between timeForDay and
  // timeForDay + 86399 s (both ends excluded).
  virtual lib_util::Result<std::vector<entities::OutputDataUnit>> GetOutputDataForDay(
      const std::string& unitId, Instant timeForDay) = 0;
  // The unit's instantaneous records strictly between the two instants.
  virtual lib_util::Result<std::vector<entities::OutputDataUnit>> GetOutputDataTimeRange(
      const std::string& unitId, Instant startTime, Instant endTime) = 0;
  // The unit's averages dated from the start of the local hour of
  // now - hours on (that instant included), oldest first.
  virtual lib_util::Result<std::vector<entities::AverageOutputDataUnit>>
  GetAverageOutputDataUnitSince(const std::string& unitId, uint64_t hours) = 0;
  // The unit's averages strictly between the two instants.
  virtual lib_util::Result<std::vector<entities::AverageOutputDataUnit>> GetAverageOutputTimeRange(
      const std::string& unitId, Instant startTime, Instant endTime) = 0;
  // The record whose "id" is id; not found: an empty record and the
  // no-document error.
  virtual lib_util::Result<entities::OutputDataUnit> GetOutputDataUnitById(
      const std::string& id) = 0;
  virtual lib_util::Result<entities::AverageOutputDataUnit> GetAverageOutputDataUnitById(
      const std::string& id) = 0;
  // The number of the unit's averages (instantaneous records are not counted).
  virtual lib_util::Result<uint64_t> GetTotalMeasuresForUnit(const std::string& unitId) = 0;
  // Deletions of the unit's records: all of them, those dated strictly before
  // dateTime (Old), or strictly after it (GtCurrentDate). Deleting nothing is
  // no error.
  virtual Error DeleteOutputData(const std::string& unitId) = 0;
  virtual Error DeleteAverageData(const std::string& unitId) = 0;
  virtual Error DeleteOldOutputData(const std::string& unitId, Instant dateTime) = 0;
  virtual Error DeleteOldAverageData(const std::string& unitId, Instant dateTime) = 0;
  virtual Error DeleteOutputDateGtCurrentDate(const std::string& unitId, Instant dateTime) = 0;
  virtual Error DeleteAverageDateGtCurrentDate(const std::string& unitId, Instant dateTime) = 0;

  // Available dates: the days on which the unit has averaged (Avg) or
  // instantaneous (Output) records, cut in the named time zone, each answered
  // as the day's first instant there (00:00:00.000, or the end of a clock
  // change at midnight), in the server's order. A zone the time-zone database
  // does not know is answered as an error before any request; a failed
  // aggregation or reading answers no list and its error.
  virtual lib_util::Result<std::vector<Instant>> GetAvgAvailableDate(
      const std::string& unitId, const std::string& timeZone) = 0;
  virtual lib_util::Result<std::vector<Instant>> GetOutputAvailableDate(
      const std::string& unitId, const std::string& timeZone) = 0;

  // Configuration export and import through the USB key (Mount:
  // uses_cases/interfaces/mount.h; `class Mount` names interfaces::Mount).

  // Writes the seven configuration collections to files and has the mount
  // move them onto the key. No key mounted: no error, nothing written.
  // Otherwise the move's error when it fails; else, when collections failed,
  // one of them as its name immediately followed by its failure text.
  virtual Error ExportConfig(class Mount& mount) = 0;
  // Inserts the documents of the key's files of the seven collections, named
  // after the stored controller's serial number; a missing file is skipped.
  // Failures: "import errors: " + "<collection>: error is~encountered" for
  // each failed collection, joined by "; ". The mount is not consulted.
  virtual Error ImportConfig(class Mount& mount) = 0;
};

}  // namespace interfaces
