// The calibrations of the strain gauges, one document per gauge in
// "gauge_list", keyed by "id" (no index: the replace-or-insert keeps it unique).
#include "adapters/data_save/data_save_mongo.h"
#include "adapters/data_save/mongo/requests.h"
#include "lib_util/log/logger.h"

namespace data_save {

namespace log = lib_util::log;
using mongo::BsonDoc;

lib_util::Error mongoCtx::SaveGaugeCalibration(const entities::GaugeCalibre& gaugeCalib) {
  log::Debug("Save one Gauge Calibration info:", gaugeCalib);
  auto [doc, err] = mongo::ToDoc(gaugeCalib);
  mongo::UpdateResult result;
  if (!err) {
    auto entry = Client();
    BsonDoc filter;
    filter.Text("id", gaugeCalib.ID);
    std::tie(result, err) = mongo::ReplaceOne(GaugeListMongo(entry), filter, doc, true);
  }
  if (err) {
    log::Error("fail to save gauge calibration:", gaugeCalib, "with error:", err.message());
    return err;
  }
  log::Debug(result);
  return {};
}

lib_util::Result<entities::GaugeCalibre> mongoCtx::FindGaugeCalibration(const std::string& id) {
  auto entry = Client();
  BsonDoc filter;
  filter.Text("id", id);
  entities::GaugeCalibre gauge;
  auto err = mongo::FindOneInto(GaugeListMongo(entry), filter, gauge);
  if (err) log::Error("Cannot find the calibration parameter of gauge:", id);
  return {std::move(gauge), err};
}

lib_util::Result<std::vector<entities::GaugeCalibre>> mongoCtx::GetGaugeList() {
  auto entry = Client();
  // The cursor is closed when it goes out of scope, on every way out.
  mongo::FindCursor cursor(GaugeListMongo(entry), BsonDoc(), nullptr);
  std::vector<entities::GaugeCalibre> gauges;
  auto err = cursor.ForEach([&](mongo::DocView doc) {
    entities::GaugeCalibre gauge;
    if (auto read_err = lib_util::record::FromBson(doc, gauge)) {
      log::Error(read_err.message());  // this gauge only; the others are still read
      return;
    }
    gauges.push_back(std::move(gauge));
  });
  // A failed find or a cursor failure: what was read is dropped.
  if (err) {
    log::Error(err.message());
    return {{}, err};
  }
  return {std::move(gauges), {}};
}

lib_util::Error mongoCtx::DeleteGaugeCalibration(const std::string& id) {
  log::Info("Delete Gauge Calibration Data:", id);
  auto entry = Client();
  BsonDoc filter;
  filter.Text("id", id);
  return mongo::DeleteOne(GaugeListMongo(entry), filter).second;
}

lib_util::Error mongoCtx::DeleteAllGaugeCalibration() {
  log::Info("Delete All of the Gauge Calibration Data.");
  auto entry = Client();
  return mongo::DeleteMany(GaugeListMongo(entry), BsonDoc()).second;
}

}  // namespace data_save
