// The devices of the controller's local network (measure cards, GPIO cards,
// energy meters), all in "devices". The kind-neutral operations read
// documents as generic maps and type them with CreateFromMap; SaveDevice
// merges a record into the document with its identifier. The typed saves
// replace a whole document, found by MAC address (GPIO and measure cards) or
// by identifier (energy meters).
#include <optional>

#include "adapters/data_save/data_save_mongo.h"
#include "adapters/data_save/mongo/requests.h"
#include "entities/energy.h"
#include "entities/equipment.h"
#include "entities/gpio.h"
#include "entities/measure_module.h"
#include "lib_util/error.h"
#include "lib_util/log/logger.h"
#include "uses_cases/device_conversions.h"

namespace data_save {

namespace log = lib_util::log;
namespace record = lib_util::record;
using entities::IDevice;
using mongo::BsonDoc;

namespace {

// The typed device of a document read as a generic map.
IDevice DeviceOfMap(const record::Any::Document& map) {
  return uses_cases::CreateFromMap(record::AnyToJson(record::Any(map)));
}

// The head of a device record: the record itself, or the one a module holds.
const entities::Device& DeviceHead(const entities::Device& d) { return d; }
template <class Module>
const entities::Device& DeviceHead(const Module& m) {
  return m.Device;
}

// The document read as a `Module` whose type is `type`; nothing when it does
// not read cleanly, or names another type (a key given twice).
template <class Module>
std::optional<IDevice> TypedModule(mongo::DocView doc, std::string_view type) {
  Module module;
  if (record::FromBson(doc, module) || DeviceHead(module).Type != type) return std::nullopt;
  return IDevice(std::move(module));
}

// The typed device of a document that reads cleanly as its kind, straight
// from BSON, in one pass (a module holds the head's fields); nothing for any
// other document.
std::optional<IDevice> TypedDevice(mongo::DocView doc) {
  std::string_view type;
  bson_iter_t it;
  if (bson_iter_init_find(&it, doc, "type") && BSON_ITER_HOLDS_UTF8(&it)) {
    uint32_t len = 0;
    const char* text = bson_iter_utf8(&it, &len);
    type = std::string_view(text, len);
  }
  if (type == entities::DEVICE_GPIO) return TypedModule<entities::ModuleGPIO>(doc, type);
  if (type == entities::DEVICE_ENERGY) return TypedModule<entities::ModuleEnergy>(doc, type);
  if (type == entities::DEVICE_MEASURE) return TypedModule<entities::ModuleMeasure>(doc, type);
  return TypedModule<entities::Device>(doc, type);
}

// The typed device of a listed document. A document that reads cleanly gives
// the same device by either path; the generic map's path (through JSON, far
// slower) stays for the others, so that they give what they always
// gave: what could be read, or the map's error.
lib_util::Result<IDevice> ListedDevice(mongo::DocView doc) {
  if (auto typed = TypedDevice(doc)) return {std::move(*typed), {}};
  record::Any::Document map;
  if (auto err = record::DocumentFromBson(doc, map)) return {IDevice(), err};
  return {DeviceOfMap(map), {}};
}

// Saves that replace the whole document matched by `filter` (or insert it).
template <class Module>
lib_util::Error ReplaceModule(const mongo::Collection& coll,
                              const BsonDoc& filter,
                              const Module& module) {
  auto [doc, encode_err] = mongo::ToDoc(module);
  if (encode_err) return encode_err;
  auto [result, err] = mongo::ReplaceOne(coll, filter, doc, true);
  log::Debugf("%v", result);
  return err;
}

// findOne by "id" into a module record; the record stays empty on failure.
template <class Module>
lib_util::Error FindModuleById(const mongo::Collection& coll,
                               const std::string& id,
                               Module& module) {
  BsonDoc filter;
  filter.Text("id", id);
  lib_util::Error err = mongo::FindOneInto(coll, filter, module);
  if (err) module = Module{};
  return err;
}

}  // namespace

lib_util::Result<IDevice> mongoCtx::FindDeviceBy(const std::string& fieldToFind,
                                                 const std::string& ref) {
  log::Debug("FindDeviceBy ", fieldToFind, " : ", ref);
  if (auto err = CheckFieldName(fieldToFind)) return {IDevice(), err};
  BsonDoc filter;
  filter.Text(fieldToFind, ref);
  if (filter.error()) return {IDevice(), filter.error()};
  record::Any::Document map;
  lib_util::Error err;
  {
    auto entry = Client();
    auto [doc, find_err] = mongo::FindOne(DevicesTableMongo(entry), filter);
    err = find_err ? find_err : record::DocumentFromBson(doc.view(), map);
  }
  if (err) {
    log::Debug("Error: ", err.message());
    return {IDevice(), lib_util::ElementDoesNotExists()};
  }
  log::Debug("Res:", record::Any(entities::MaskSecrets(map)));
  return {DeviceOfMap(map), {}};
}

lib_util::Result<std::vector<IDevice>> mongoCtx::FindDevicesByFieldAndType(
    const std::string& fieldToFind,
    const std::string& value,
    const entities::DeviceType& typeDevice) {
  log::Debug("FindDevicesByFieldAndType ", fieldToFind, " : ", value, " type:", typeDevice);
  if (auto err = CheckFieldName(fieldToFind)) return {{}, err};
  BsonDoc filter;
  if (fieldToFind != "type") filter.Text(fieldToFind, value);
  filter.Text("type", typeDevice);
  if (filter.error()) return {{}, filter.error()};

  auto entry = Client();
  mongo::FindCursor cursor(DevicesTableMongo(entry), filter, nullptr);
  if (cursor.find_error()) {
    log::Error("Error in FindDevicesByFieldAndType:",
               fieldToFind,
               " ",
               value,
               " type Device:",
               typeDevice,
               " ",
               cursor.find_error().message());
    return {{}, lib_util::ElementDoesNotExists()};
  }
  std::vector<IDevice> devices;
  auto cursor_err = cursor.ForEach([&](mongo::DocView doc) {
    auto [device, err] = ListedDevice(doc);
    if (err) {
      log::Error("Error decoding document:", err.message());
      return;
    }
    devices.push_back(std::move(device));
  });
  if (cursor_err) {
    log::Error("Error occurred during cursor iteration:", cursor_err.message());
    return {{}, cursor_err};
  }
  if (devices.empty()) return {{}, lib_util::ElementDoesNotExists()};
  log::Info("Found devices:", devices);
  return {std::move(devices), {}};
}

lib_util::Error mongoCtx::SaveDevice(const IDevice& idevice) {
  log::Infof("Save Device: %v", idevice);
  entities::Device head = uses_cases::IDeviceToDevice(idevice);
  log::Infof("Res:%s", record::JsonText(entities::MaskSecrets(entities::ToJson(idevice))));
  if (head.Id.empty()) {
    log::Warn("Trying to save a device with an empty id");
    return lib_util::Error("ID is empty");
  }
  BsonDoc fields;
  if (auto err = entities::ToBson(idevice, fields.get())) return err;
  BsonDoc filter;
  filter.Text("id", head.Id);
  BsonDoc update;
  update.Doc("$set", fields);
  auto entry = Client();
  auto [result, err] = mongo::UpdateOne(DevicesTableMongo(entry), filter, update, true);
  log::Debugf("%v", result);
  return err;
}

lib_util::Error mongoCtx::UpdateDeviceId(const std::string& oldDeviceId,
                                         const std::string& newDeviceId) {
  BsonDoc filter;
  filter.Text("id", oldDeviceId);
  BsonDoc new_id;
  new_id.Text("id", newDeviceId);
  BsonDoc update;
  update.Doc("$set", new_id);
  auto entry = Client();
  auto err = mongo::UpdateOne(DevicesTableMongo(entry), filter, update, false).second;
  if (err) log::Warn("Error during update id : ", err.message());
  return err;
}

lib_util::Error mongoCtx::DeleteDevice(const std::string& deviceId) {
  log::Debugf("Delete Device: %s", deviceId);
  BsonDoc filter;
  filter.Text("id", deviceId);
  auto entry = Client();
  return mongo::DeleteOne(DevicesTableMongo(entry), filter).second;
}

lib_util::Result<std::vector<IDevice>> mongoCtx::ListDevices() {
  log::Debug("List Device:");
  std::vector<IDevice> devices;
  lib_util::Error read_err;
  {
    auto entry = Client();
    mongo::FindCursor cursor = mongo::FindOrExit(DevicesTableMongo(entry), BsonDoc());
    auto cursor_err = cursor.ForEach([&](mongo::DocView doc) {
      if (read_err) return;
      auto [device, err] = ListedDevice(doc);
      read_err = err;
      if (!read_err) devices.push_back(std::move(device));
    });
    if (!read_err) read_err = cursor_err;
  }
  if (read_err) return {{}, read_err};
  return {std::move(devices), {}};
}

lib_util::Result<entities::ModuleGPIO> mongoCtx::FindGpioById(const std::string& GpioId) {
  log::Debugf("Find GPIO by id: %s", GpioId);
  entities::ModuleGPIO gpio;
  {
    auto entry = Client();
    if (auto err = FindModuleById(DevicesTableMongo(entry), GpioId, gpio)) {
      log::Debug(err.message());
    }
  }
  if (gpio.Device.Type != entities::DEVICE_GPIO) {
    log::Debug("Error was not of type GPIO");
    return {gpio, lib_util::Error("The element was not of type GPIO")};
  }
  return {gpio, {}};
}

lib_util::Result<entities::ModuleMeasure> mongoCtx::FindMeasureById(const std::string& measureId) {
  log::Debugf("Find Measure by id:%s", measureId);
  entities::ModuleMeasure measure;
  {
    auto entry = Client();
    if (auto err = FindModuleById(DevicesTableMongo(entry), measureId, measure)) {
      log::Infof("Error while findinding:%s", err.message());
      return {measure, err};
    }
  }
  if (measure.Device.Type != entities::DEVICE_MEASURE) {
    log::Debug("Error was not of type Measure");
    return {measure, lib_util::Error("the element was not of type Measure")};
  }
  return {measure, {}};
}

lib_util::Result<entities::ModuleEnergy> mongoCtx::FindEnergyById(const std::string& energyId) {
  log::Debugf("Find Energy by id:%s", energyId);
  entities::ModuleEnergy energy;
  {
    auto entry = Client();
    if (auto err = FindModuleById(DevicesTableMongo(entry), energyId, energy)) {
      log::Infof("Error while findinding:%s", err.message());
      return {energy, err};
    }
  }
  if (energy.Device.Type != entities::DEVICE_ENERGY) {
    return {energy, lib_util::Error("the element was not of type Energy")};
  }
  return {energy, {}};
}

lib_util::Error mongoCtx::SaveGpio(const entities::ModuleGPIO& gpio) {
  log::Infof("Save GPIO: %v", gpio);
  // An empty MAC address would select any stored device without one.
  if (gpio.Device.MacAddress.empty()) {
    log::Warn("Trying to save a device with an empty mac address");
    return lib_util::Error("MAC address is empty");
  }
  entities::ModuleGPIO stored = gpio;
  stored.Device.Type = std::string(entities::DEVICE_GPIO);
  BsonDoc filter;
  filter.Text("mac_address", stored.Device.MacAddress);
  auto entry = Client();
  return ReplaceModule(DevicesTableMongo(entry), filter, stored);
}

lib_util::Error mongoCtx::SaveMeasure(const entities::ModuleMeasure& measure) {
  log::Infof("Save Measure:%+v", measure);
  if (measure.Device.MacAddress.empty()) {
    log::Warn("Trying to save a device with an empty mac address");
    return lib_util::Error("MAC address is empty");
  }
  entities::ModuleMeasure stored = measure;
  stored.Device.Type = std::string(entities::DEVICE_MEASURE);
  BsonDoc filter;
  filter.Text("mac_address", stored.Device.MacAddress);
  auto entry = Client();
  return ReplaceModule(DevicesTableMongo(entry), filter, stored);
}

lib_util::Error mongoCtx::SaveEnergy(const entities::ModuleEnergy& energy) {
  log::Debugf("Save Energy:%+v", energy);
  // An empty identifier would select any stored device holding the empty "id".
  if (energy.Device.Id.empty()) {
    log::Warn("Trying to save a device with an empty id");
    return lib_util::Error("ID is empty");
  }
  entities::ModuleEnergy stored = energy;
  stored.Device.Type = std::string(entities::DEVICE_ENERGY);
  BsonDoc filter;
  filter.Text("id", stored.Device.Id);
  auto entry = Client();
  return ReplaceModule(DevicesTableMongo(entry), filter, stored);
}

}  // namespace data_save
