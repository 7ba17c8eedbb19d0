#include "alert_sender.h"

#include <string>
#include <unordered_set>

#include "adapters/data_save/mongo/client.h"
#include "lib_util/log/logger.h"
#include "lib_util/time/clock.h"

namespace alarmpush {

namespace log = lib_util::log;

void processAllAlarms(interfaces::Persistence& persistence) {
  log::Debug("Checking for all alarms...");
  auto [alarms, err] = persistence.ListAlarms();
  if (err) {
    log::Error("Failed to get alarms:", err);
    return;
  }
  if (alarms.empty()) {
    log::Debug("No alarms found");
    return;
  }
  log::Info("Found", alarms.size(), "alarms");

  auto [pending, count, list_err] =
      persistence.ListPendingMessage(persistence.GetAlarmsTableMongoName());
  (void)count;
  if (list_err) {
    log::Error("Failed to get existing pending messages:", list_err);
    return;
  }
  std::unordered_set<std::string> known;
  known.reserve(pending.size());
  for (const auto& m : pending) known.insert(m.Id);
  pending.clear();

  lib_util::Error unreachable;
  for (const auto& alarm : alarms) {
    const std::string& key = alarm.EvtSourceId;
    if (known.count(key) > 0) {
      log::Debug("Pending message already exists for alarm", key, "- skipping");
      continue;
    }
    entities::PendingMessage message;
    message.Id = key;
    message.Type = persistence.GetAlarmsTableMongoName();
    message.TimeStamp = lib_util::clock::Now();
    message.DoNotRetry = false;
    lib_util::Error save_err = unreachable ? unreachable : persistence.SavePendingMessage(message);
    if (save_err) {
      log::Error("Failed to save pending message for alarm", key, ":", save_err);
      if (data_save::mongo::IsUnreachable(save_err)) unreachable = save_err;
      continue;
    }
    log::Info("Created pending message for alarm", key, "with code", alarm.Code);
  }
}

}  // namespace alarmpush
