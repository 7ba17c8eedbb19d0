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

  // Saves go to the store in groups (one request per group); each alarm
  // keeps its own result and log line, in list order.
  constexpr size_t kGroup = 1000;
  std::vector<const entities::Alarm*> group;
  std::vector<entities::PendingMessage> messages;
  lib_util::Error unreachable;
  auto flush = [&] {
    std::vector<lib_util::Error> errors =
        unreachable ? std::vector<lib_util::Error>(messages.size(), unreachable)
                    : persistence.SavePendingMessages(messages);
    for (size_t i = 0; i < group.size(); ++i) {
      const std::string& key = group[i]->EvtSourceId;
      if (errors[i]) {
        log::Error("Failed to save pending message for alarm", key, ":", errors[i]);
        if (data_save::mongo::IsUnreachable(errors[i])) unreachable = errors[i];
        continue;
      }
      log::Info("Created pending message for alarm", key, "with code", group[i]->Code);
    }
    group.clear();
    messages.clear();
  };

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
    group.push_back(&alarm);
    messages.push_back(std::move(message));
    if (group.size() == kGroup) flush();
  }
  if (!group.empty()) flush();
}

}  // namespace alarmpush
