#include "alert_sender.h"

#include <deque>
#include <string>
#include <unordered_set>

#include "lib_util/log/logger.h"
#include "lib_util/time/clock.h"

namespace alarmpush {

namespace log = lib_util::log;

bool processAllAlarms(interfaces::Persistence& persistence) {
  log::Debug("Checking for all alarms...");
  auto [alarms, err] = persistence.ListAlarms();
  if (err) {
    log::Error("Failed to get alarms:", err);
    return false;
  }
  if (alarms.empty()) {
    log::Debug("No alarms found");
    return true;
  }
  log::Info("Found", alarms.size(), "alarms");

  auto [pending, count, list_err] =
      persistence.ListPendingMessage(persistence.GetAlarmsTableMongoName());
  (void)count;
  if (list_err) {
    log::Error("Failed to get existing pending messages:", list_err);
    return false;
  }
  std::unordered_set<std::string> known;
  known.reserve(pending.size());
  for (const auto& m : pending) known.insert(m.Id);
  pending.clear();

  // The store takes the messages ahead of reporting them (it sends them in
  // groups), so an alarm's lines are written only when everything before it
  // in the list is: a skipped alarm's line waits for the results of the
  // messages handed out before it.
  size_t handed = 0;          // alarms looked at so far
  size_t written = 0;         // alarms whose line is written
  std::deque<size_t> saving;  // alarms whose message is handed out, not yet reported
  bool all_saved = true;
  auto write_skipped_before = [&](size_t end) {
    for (; written < end; ++written) {
      log::Debug(
          "Pending message already exists for alarm", alarms[written].EvtSourceId, "- skipping");
    }
  };
  auto next = [&]() -> std::optional<entities::PendingMessage> {
    while (handed < alarms.size()) {
      size_t i = handed++;
      if (known.count(alarms[i].EvtSourceId) > 0) {
        if (saving.empty()) write_skipped_before(i + 1);
        continue;
      }
      entities::PendingMessage message;
      message.Id = alarms[i].EvtSourceId;
      message.Type = persistence.GetAlarmsTableMongoName();
      message.TimeStamp = lib_util::clock::Now();
      message.DoNotRetry = false;
      saving.push_back(i);
      return message;
    }
    return std::nullopt;
  };
  // The skipped alarms before the one whose message the store reports next
  // come before the store's lines for that message.
  auto before = [&] { write_skipped_before(saving.front()); };
  auto done = [&](const lib_util::Error& save_err) {
    size_t i = saving.front();
    saving.pop_front();
    const auto& alarm = alarms[i];
    if (save_err) {
      log::Error("Failed to save pending message for alarm", alarm.EvtSourceId, ":", save_err);
      all_saved = false;
    } else {
      log::Info("Created pending message for alarm", alarm.EvtSourceId, "with code", alarm.Code);
    }
    written = i + 1;
  };
  persistence.SavePendingMessages(next, before, done);
  write_skipped_before(alarms.size());
  return all_saved;
}

}  // namespace alarmpush
