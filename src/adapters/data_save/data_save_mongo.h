// mongoCtx: the persistence context. It carries the connection to the
// controller's MongoDB database and implements every store operation.
//
// Opened once by InitDatabaseMongo (init_database.h) and shared for the life
// of the process; holds no mutable state and takes no lock. Every operation
// takes a client from the pool for its own requests, so all may run on
// several threads at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adapters/data_save/init_database.h"
#include "adapters/data_save/mongo/bson_doc.h"
#include "adapters/data_save/mongo/client.h"
#include "apis/global_persistence.h"

namespace data_save {

// The collections, by key.
enum class TableName : uint8_t {
  CONTROLLER = 0,
  DEVICES = 1,
  EQUIPMENTS = 2,
  AVERAGE = 3,
  INST_DATA = 4,
  EVENTS = 5,
  LOCAL_STORAGE = 6,
  BLACK_LISTED_TOKENS = 7,
  PENDING_MESSAGE = 8,
  GAUGELIST = 9,
  ALARMS = 10,
};

// Table key -> collection name (eleven entries; "advices" has no key).
const std::map<TableName, std::string>& tablesName();
// The collections of the configuration export and import, in their order.
const std::vector<std::string>& TablesDb();

inline constexpr const char* kAdvicesCollection = "advices";
// A caller's field name used as a filter key: refused when it is empty or
// holds a NUL byte (no BSON key can carry it) or starts with "$" (the server
// would read it as an operator). Empty error when usable.
lib_util::Error CheckFieldName(const std::string& field);
// The filter {field: ref} of the lists by a caller's field, "code" holding a
// whole number: CheckFieldName's refusal, or for "code" the error of a `ref`
// that does not read as one.
lib_util::Result<mongo::BsonDoc> FieldFilter(const std::string& field, const std::string& ref);

class mongoCtx : public apis::GlobalPersistence {
 public:
  mongoCtx(std::string database_name, std::shared_ptr<mongo::ClientPool> client)
      : database_name(std::move(database_name)), client(std::move(client)) {}

  // Creates the collections and indexes that are missing (safe on every start).
  void CreateAll();

  // GeneralPersistence
  void DeleteAll() override;
  std::string GetDataBaseName() override { return database_name; }

  // Collection names.
  std::string GetAlarmsTableMongoName() override;
  std::string GetAverageOutputDataUnitTableName() override;
  std::string GetEventsTableMongoName() override;
  std::string GetOutputDataUnitTableName() override;
  std::string GetUnitTableMongoName() override;

  // Pending messages and alarms.
  Error SavePendingMessage(const entities::PendingMessage& pMessage) override;
  // Ordered bulk replace-one upserts of up to 1000 messages per request.
  void SavePendingMessages(const std::function<std::optional<entities::PendingMessage>()>& next,
                           const std::function<void()>& before,
                           const std::function<void(const Error&)>& done) override;
  using interfaces::Persistence::SavePendingMessages;
  lib_util::ResultTuple<std::vector<entities::PendingMessage>, int64_t> ListPendingMessage(
      const std::string& typeMessage) override;
  Error DeletePendingMessage(const std::string& id, const std::string& typeMessage) override;
  Error RemoveDoNotRetryFlag() override;
  int64_t CountPendindMessages(bool onlyDoNotRetry) override;
  Error SaveAlarm(const entities::Alarm& alarm) override;
  Error DeleteAlarmsData(const std::string& unitId) override;
  lib_util::Result<std::vector<entities::Alarm>> ListAlarms() override;
  lib_util::Result<std::vector<entities::Alarm>> ListActiveAlarms() override;
  lib_util::Result<std::vector<entities::Alarm>> ListAlarmsBy(const std::string& fieldToFind,
                                                              const std::string& ref) override;
  lib_util::Result<std::vector<entities::Alarm>> ListActiveAlarmsForTarget(
      const std::string& target_id) override;
  Error DeleteAlarmsDateGtCurrentDate(const std::string& unitId, Instant dateTime) override;

  // Events and advices.
  Error SaveEvent(const entities::Event& event) override;
  lib_util::Result<std::vector<entities::Event>> ListEventsBy(const std::string& fieldToFind,
                                                              const std::string& ref) override;
  lib_util::Result<std::vector<entities::Event>> ListEvents() override;
  lib_util::Result<std::vector<entities::Event>> GetEventsByUnit(const std::string& unitId,
                                                                 int64_t forDays,
                                                                 int64_t eventCode) override;
  lib_util::Result<entities::Event> GetEventById(const std::string& id) override;
  Error DeleteEventsData(const std::string& unitId) override;
  Error DeleteEventsDateGtCurrentDate(const std::string& unitId, Instant dateTime) override;
  Error SaveAdvice(const entities::Advice& advice) override;
  Error DeleteAdvice(const std::string& adviceId) override;
  lib_util::Result<std::vector<entities::Advice>> ListAdvices() override;

  // Controller, tokens and local storage.
  lib_util::Result<entities::ControllerConfig> GetController() override;
  Error SaveController(const entities::ControllerConfig& controller) override;
  lib_util::Result<entities::ListOfBlackListedTokens> GetListBlackListedTokens() override;
  Error SetListBlackListedTokens(const entities::ListOfBlackListedTokens& list) override;
  lib_util::Result<lib_util::hardware::LocalStorage> GetLocalStorage() override;
  Error SaveLocalStorage(const lib_util::hardware::LocalStorage& localStorage) override;

  // Devices and their modules.
  lib_util::Result<entities::IDevice> FindDeviceBy(const std::string& fieldToFind,
                                                   const std::string& ref) override;
  lib_util::Result<std::vector<entities::IDevice>> FindDevicesByFieldAndType(
      const std::string& fieldToFind,
      const std::string& value,
      const entities::DeviceType& typeDevice) override;
  Error SaveDevice(const entities::IDevice& idevice) override;
  Error UpdateDeviceId(const std::string& oldDeviceId, const std::string& newDeviceId) override;
  Error DeleteDevice(const std::string& deviceId) override;
  lib_util::Result<std::vector<entities::IDevice>> ListDevices() override;
  lib_util::Result<entities::ModuleGPIO> FindGpioById(const std::string& GpioId) override;
  Error SaveGpio(const entities::ModuleGPIO& gpio) override;
  lib_util::Result<entities::ModuleMeasure> FindMeasureById(const std::string& measureId) override;
  Error SaveMeasure(const entities::ModuleMeasure& measure) override;
  lib_util::Result<entities::ModuleEnergy> FindEnergyById(const std::string& energyId) override;
  Error SaveEnergy(const entities::ModuleEnergy& energy) override;

  // Units and gauges.
  lib_util::Result<entities::Unit> FindUnitById(const std::string& unitId) override;
  Error SaveUnit(const entities::Unit& unit) override;
  Error DeleteUnit(const std::string& unitId) override;
  lib_util::Result<std::vector<entities::Unit>> ListUnits() override;
  Error SaveGaugeCalibration(const entities::GaugeCalibre& gaugeCalib) override;
  lib_util::Result<entities::GaugeCalibre> FindGaugeCalibration(const std::string& id) override;
  lib_util::Result<std::vector<entities::GaugeCalibre>> GetGaugeList() override;
  Error DeleteGaugeCalibration(const std::string& id) override;
  Error DeleteAllGaugeCalibration() override;

  // Measurements.
  Error SaveOutputDataUnit(const entities::OutputDataUnit& output) override;
  Error SaveAverageOutputDataUnit(const entities::AverageOutputDataUnit& averageOutput) override;
  lib_util::Result<std::vector<entities::OutputDataUnit>> GetOutputDataUnitSince(
      const std::string& unitId, uint64_t hours) override;
  lib_util::Result<std::vector<entities::OutputDataUnit>> GetOutputDataForDay(
      const std::string& unitId, Instant timeForDay) override;
  lib_util::Result<std::vector<entities::OutputDataUnit>> GetOutputDataTimeRange(
      const std::string& unitId, Instant startTime, Instant endTime) override;
  lib_util::Result<std::vector<entities::AverageOutputDataUnit>> GetAverageOutputDataUnitSince(
      const std::string& unitId, uint64_t hours) override;
  lib_util::Result<std::vector<entities::AverageOutputDataUnit>> GetAverageOutputTimeRange(
      const std::string& unitId, Instant startTime, Instant endTime) override;
  lib_util::Result<entities::OutputDataUnit> GetOutputDataUnitById(const std::string& id) override;
  lib_util::Result<entities::AverageOutputDataUnit> GetAverageOutputDataUnitById(
      const std::string& id) override;
  lib_util::Result<uint64_t> GetTotalMeasuresForUnit(const std::string& unitId) override;
  Error DeleteOutputData(const std::string& unitId) override;
  Error DeleteAverageData(const std::string& unitId) override;
  Error DeleteOldOutputData(const std::string& unitId, Instant dateTime) override;
  Error DeleteOldAverageData(const std::string& unitId, Instant dateTime) override;
  Error DeleteOutputDateGtCurrentDate(const std::string& unitId, Instant dateTime) override;
  Error DeleteAverageDateGtCurrentDate(const std::string& unitId, Instant dateTime) override;

  // Available dates (available_dates.cpp).
  lib_util::Result<std::vector<Instant>> GetAvgAvailableDate(const std::string& unitId,
                                                             const std::string& timeZone) override;
  lib_util::Result<std::vector<Instant>> GetOutputAvailableDate(
      const std::string& unitId, const std::string& timeZone) override;
  // The shared body of the two: the unit's days in `collection`, cut in the
  // zone `timeZone` by one aggregation (answers as described there).
  lib_util::Result<std::vector<Instant>> getAvailableDatesCommon(
      const std::string& unitId,
      const std::string& timeZone,
      const mongo::Collection& collection) const;

  // Configuration export and import (exportDataMongo.cpp, importDataMongo.cpp).
  Error ExportConfig(interfaces::Mount& mount) override;
  Error ImportConfig(interfaces::Mount& mount) override;

  // A client of the pool, for the requests of one operation.
  mongo::Entry Client() const { return client->Acquire(); }
  // The name of a collection.
  static const std::string& Name(TableName key);

  // Collection accessors: each answers a handle on one collection of `entry`'s
  // client in this context's database; no request is sent.
  mongo::Collection ControllerTable(const mongo::Entry& e) const;
  mongo::Collection DevicesTableMongo(const mongo::Entry& e) const;
  mongo::Collection EquipmentsTableMongo(const mongo::Entry& e) const;
  mongo::Collection AverageOutputDataUnitTable(const mongo::Entry& e) const;
  mongo::Collection OutputDataUnitTable(const mongo::Entry& e) const;
  mongo::Collection EventsTableMongo(const mongo::Entry& e) const;
  mongo::Collection LocalStorageTableMongo(const mongo::Entry& e) const;
  mongo::Collection BlackListedTokensTable(const mongo::Entry& e) const;
  mongo::Collection PendingMessageMongo(const mongo::Entry& e) const;
  mongo::Collection GaugeListMongo(const mongo::Entry& e) const;
  mongo::Collection AlarmsTableMongo(const mongo::Entry& e) const;
  mongo::Collection AdvicesTableMongo(const mongo::Entry& e) const;

  // Fields, set once by InitDatabaseMongo.
  const std::string database_name;
  const std::shared_ptr<mongo::ClientPool> client;

 private:
  mongo::Collection Table(const mongo::Entry& e, const std::string& name) const {
    return e.GetCollection(database_name, name);
  }
};

}  // namespace data_save
