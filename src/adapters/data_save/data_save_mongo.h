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
  std::tuple<std::vector<entities::PendingMessage>, int64_t, Error> ListPendingMessage(
      const std::string& typeMessage) override;
  Error DeletePendingMessage(const std::string& id, const std::string& typeMessage) override;
  Error RemoveDoNotRetryFlag() override;
  int64_t CountPendindMessages(bool onlyDoNotRetry) override;
  Error SaveAlarm(const entities::Alarm& alarm) override;
  Error DeleteAlarmsData(const std::string& unitId) override;
  std::pair<std::vector<entities::Alarm>, Error> ListAlarms() override;
  std::pair<std::vector<entities::Alarm>, Error> ListActiveAlarms() override;
  std::pair<std::vector<entities::Alarm>, Error> ListAlarmsBy(const std::string& fieldToFind,
                                                              const std::string& ref) override;
  std::pair<std::vector<entities::Alarm>, Error> ListActiveAlarmsForTarget(
      const std::string& target_id) override;
  Error DeleteAlarmsDateGtCurrentDate(const std::string& unitId, Instant dateTime) override;

  // Events and advices.
  Error SaveEvent(const entities::Event& event) override;
  std::pair<std::vector<entities::Event>, Error> ListEventsBy(const std::string& fieldToFind,
                                                              const std::string& ref) override;
  std::pair<std::vector<entities::Event>, Error> ListEvents() override;
  std::pair<std::vector<entities::Event>, Error> GetEventsByUnit(const std::string& unitId,
                                                                 int64_t forDays,
                                                                 int64_t eventCode) override;
  std::pair<entities::Event, Error> GetEventById(const std::string& id) override;
  Error DeleteEventsData(const std::string& unitId) override;
  Error DeleteEventsDateGtCurrentDate(const std::string& unitId, Instant dateTime) override;
  Error SaveAdvice(const entities::Advice& advice) override;
  Error DeleteAdvice(const std::string& adviceId) override;
  std::pair<std::vector<entities::Advice>, Error> ListAdvices() override;

  // Controller, tokens and local storage.
  std::pair<entities::ControllerConfig, Error> GetController() override;
  Error SaveController(const entities::ControllerConfig& controller) override;
  std::pair<entities::ListOfBlackListedTokens, Error> GetListBlackListedTokens() override;
  Error SetListBlackListedTokens(const entities::ListOfBlackListedTokens& list) override;
  std::pair<lib_util::hardware::LocalStorage, Error> GetLocalStorage() override;
  Error SaveLocalStorage(const lib_util::hardware::LocalStorage& localStorage) override;

  // Devices and their modules.
  std::pair<entities::IDevice, Error> FindDeviceBy(const std::string& fieldToFind,
                                                   const std::string& ref) override;
  std::pair<std::vector<entities::IDevice>, Error> FindDevicesByFieldAndType(
      const std::string& fieldToFind,
      const std::string& value,
      const entities::DeviceType& typeDevice) override;
  Error SaveDevice(const entities::IDevice& idevice) override;
  Error UpdateDeviceId(const std::string& oldDeviceId, const std::string& newDeviceId) override;
  Error DeleteDevice(const std::string& deviceId) override;
  std::pair<std::vector<entities::IDevice>, Error> ListDevices() override;
  std::pair<entities::ModuleGPIO, Error> FindGpioById(const std::string& GpioId) override;
  Error SaveGpio(const entities::ModuleGPIO& gpio) override;
  std::pair<entities::ModuleMeasure, Error> FindMeasureById(const std::string& measureId) override;
  Error SaveMeasure(const entities::ModuleMeasure& measure) override;
  std::pair<entities::ModuleEnergy, Error> FindEnergyById(const std::string& energyId) override;
  Error SaveEnergy(const entities::ModuleEnergy& energy) override;

  // Units and gauges.
  std::pair<entities::Unit, Error> FindUnitById(const std::string& unitId) override;
  Error SaveUnit(const entities::Unit& unit) override;
  Error DeleteUnit(const std::string& unitId) override;
  std::pair<std::vector<entities::Unit>, Error> ListUnits() override;
  Error SaveGaugeCalibration(const entities::GaugeCalibre& gaugeCalib) override;
  std::pair<entities::GaugeCalibre, Error> FindGaugeCalibration(const std::string& id) override;
  std::pair<std::vector<entities::GaugeCalibre>, Error> GetGaugeList() override;
  Error DeleteGaugeCalibration(const std::string& id) override;
  Error DeleteAllGaugeCalibration() override;

  // Measurements.
  Error SaveOutputDataUnit(const entities::OutputDataUnit& output) override;
  Error SaveAverageOutputDataUnit(const entities::AverageOutputDataUnit& averageOutput) override;
  std::pair<std::vector<entities::OutputDataUnit>, Error> GetOutputDataUnitSince(
      const std::string& unitId, uint64_t hours) override;
  std::pair<std::vector<entities::OutputDataUnit>, Error> GetOutputDataForDay(
      const std::string& unitId, Instant timeForDay) override;
  std::pair<std::vector<entities::OutputDataUnit>, Error> GetOutputDataTimeRange(
      const std::string& unitId, Instant startTime, Instant endTime) override;
  std::pair<std::vector<entities::AverageOutputDataUnit>, Error> GetAverageOutputDataUnitSince(
      const std::string& unitId, uint64_t hours) override;
  std::pair<std::vector<entities::AverageOutputDataUnit>, Error> GetAverageOutputTimeRange(
      const std::string& unitId, Instant startTime, Instant endTime) override;
  std::pair<entities::OutputDataUnit, Error> GetOutputDataUnitById(const std::string& id) override;
  std::pair<entities::AverageOutputDataUnit, Error> GetAverageOutputDataUnitById(
      const std::string& id) override;
  std::pair<uint64_t, Error> GetTotalMeasuresForUnit(const std::string& unitId) override;
  Error DeleteOutputData(const std::string& unitId) override;
  Error DeleteAverageData(const std::string& unitId) override;
  Error DeleteOldOutputData(const std::string& unitId, Instant dateTime) override;
  Error DeleteOldAverageData(const std::string& unitId, Instant dateTime) override;
  Error DeleteOutputDateGtCurrentDate(const std::string& unitId, Instant dateTime) override;
  Error DeleteAverageDateGtCurrentDate(const std::string& unitId, Instant dateTime) override;

  // Available dates (available_dates.cpp).
  std::pair<std::vector<Instant>, Error> GetAvgAvailableDate(const std::string& unitId,
                                                             const std::string& timeZone) override;
  std::pair<std::vector<Instant>, Error> GetOutputAvailableDate(
      const std::string& unitId, const std::string& timeZone) override;
  // The shared body of the two: the unit's days in `collection`, cut in the
  // zone `timeZone` by one aggregation (answers as described there).
  std::pair<std::vector<Instant>, Error> getAvailableDatesCommon(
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
