// Event: one entry of the controller's journal (alarms raised, faults,
// configuration changes, logins, reboots ...), stored in "events", with its
// event code and the details that depend on the kind of event (ExtraInfo).
// Also the event codes: fixed numbers stored in "code", never renumbered.
//
// Every stored event has "extra_info" with its four sub-documents, possibly
// empty. Plain values; thread-safety as for any value.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "entities/events_id.h"
#include "lib_util/record/any.h"
#include "lib_util/record/record.h"
#include "lib_util/time/instant.h"

namespace entities {

using EventLog = int64_t;         // an event code
using EventOrigin = std::string;  // who or what generated an event
using InternalEventType = std::string;

// The event codes, name and number; the gaps are unassigned.
#define CTL_EVENT_CODES(X)                   \
  X(EVENT_FIRST_START, 0)                    \
  X(EVENT_ACKNOWLEDGMENT, 1)                 \
  X(EVENT_UNIT_START, 4)                     \
  X(EVENT_STATISTIC_3DAYS_ALARM, 100)        \
  X(EVENT_LOW_LEVEL_ALARM, 103)              \
  X(EVENT_EXTERNAL_TEMP, 104)                \
  X(EVENT_INPUT_TEMP, 105)                   \
  X(EVENT_OUTPUT_TEMP, 106)                  \
  X(EVENT_SUCTION_TEMP, 107)                 \
  X(EVENT_DEFAULT_STRAIN_GAUGE, 109)         \
  X(EVENT_DEFAULT_HP, 110)                   \
  X(EVENT_DEFAULT_LP, 111)                   \
  X(EVENT_DEFAULT_COM_MEASURE, 112)          \
  X(EVENT_RESTART_COM, 114)                  \
  X(EVENT_DEFAULT_COM_HPF, 115)              \
  X(EVENT_DEFAULT_COM_ENERGY, 116)           \
  X(EVENT_DISCHARGE_TEMP, 120)               \
  X(EVENT_DEFAULT_NETWORK, 122)              \
  X(EVENT_LOW_LEVEL_ALARM_PUMPDOWN, 123)     \
  X(EVENT_DEFAUT_COM_ENERGIE_0, 124)         \
  X(EVENT_DEFAUT_COM_ENERGIE_1, 125)         \
  X(EVENT_DEFAUT_COM_ENERGIE_2, 126)         \
  X(EVENT_DEFAULT_HP_GAS, 127)               \
  X(EVENT_TECHNICIAN_START, 128)             \
  X(EVENT_TECHNICIAN_STOP, 129)              \
  X(EVENT_GPIO_DEFAULT, 130)                 \
  X(EVENT_RELEARNING, 131)                   \
  X(EVENT_RECALCULATION, 132)                \
  X(EVENT_WRITE_CONFIG, 133)                 \
  X(EVENT_USER_LOG_IN, 135)                  \
  X(EVENT_USER_LOG_OUT, 136)                 \
  X(EVENT_INTERNAL, 137)                     \
  X(EVENT_STATISTIC_3DAYS_ALARM_VORLIX, 138) \
  X(EVENT_ERROR_SYNCHRO, 140)                \
  X(EVENT_ERROR_CPU_TEMP, 141)               \
  X(EVENT_DATA_WRITE_ERROR, 201)             \
  X(EVENT_RELAY_TESTING, 205)                \
  X(EVENT_LEDS_FLASHING, 206)                \
  X(EVENT_TARE_CHANGE, 1009)                 \
  X(EVENT_CHANGE_TO_PUMPDOWN, 1030)          \
  X(EVENT_LOG_CONSULTATION, 4001)            \
  X(EVENT_SEND_INFO, 5003)                   \
  X(EVENT_RESTART_MODULS, 5005)              \
  X(EVENT_RESET_MEASURE, 5006)               \
  X(EVENT_RESET_HPF, 5008)                   \
  X(EVENT_RESET_ENERGY, 5009)                \
  X(EVENT_FLASH_MODULS, 5010)                \
  X(EVENT_REBOOT, 5011)                      \
  X(EVENT_RECOVERING, 5015)                  \
  X(EVENT_FACTORY_RESET, 5016)               \
  X(EVENT_NEW_KIT, 9000)                     \
  X(EVENT_PRESSURE_PROBES_CALIBRATION, 9001)

#define CTL_EVENT_CONSTANT(name, number) inline constexpr EventLog name = number;
CTL_EVENT_CODES(CTL_EVENT_CONSTANT)
#undef CTL_EVENT_CONSTANT

// Every event code with its name, in increasing order.
#define CTL_EVENT_ENTRY(name, number) std::pair<std::string_view, EventLog>{#name, number},
inline constexpr std::array kEventCodes{CTL_EVENT_CODES(CTL_EVENT_ENTRY)};
#undef CTL_EVENT_ENTRY
#undef CTL_EVENT_CODES

// A change of one configuration parameter; the values keep their own types.
struct ConfigChange {
  std::string Parameter;
  lib_util::record::Any OldValue;
  lib_util::record::Any NewValue;
  std::string ForEngine;

  friend bool operator==(const ConfigChange&, const ConfigChange&) = default;
};

CTL_RECORD(ConfigChange,
           CTL_FIELD(Parameter, "parameter", "parameter", kOmitBsonEmpty),
           CTL_FIELD(OldValue, "old_value", "old_value", kOmitBsonEmpty),
           CTL_FIELD(NewValue, "new_value", "new_value", kOmitBsonEmpty),
           CTL_FIELD(ForEngine, "for_engine", "for_engine", kOmitBsonEmpty));

// The value and limit behind an alarm.
struct AlarmsOutput {
  double AlarmValue = 0;
  double AlarmLimit = 0;

  friend bool operator==(const AlarmsOutput&, const AlarmsOutput&) = default;
};

CTL_RECORD(AlarmsOutput,
           CTL_FIELD(AlarmValue, "alarm_value", "alarm_value", kOmitEmpty),
           CTL_FIELD(AlarmLimit, "alarm_limit", "alarm_limit", kOmitEmpty));

// A refrigerant leak.
struct LeakInfo {
  lib_util::Instant DateTime;
  std::string Leak;
  double AddedCharge = 0;

  friend bool operator==(const LeakInfo&, const LeakInfo&) = default;
};

CTL_RECORD(LeakInfo,
           CTL_FIELD(DateTime, "date_time", "date_time", kOmitBsonEmpty),
           CTL_FIELD(Leak, "leak", "leak", kOmitBsonEmpty),
           CTL_FIELD(AddedCharge, "added_charge", "added_charge", kOmitBsonEmpty));

struct InternalEvent {
  InternalEventType EventType;

  friend bool operator==(const InternalEvent&, const InternalEvent&) = default;
};

CTL_RECORD(InternalEvent, CTL_FIELD(EventType, "event_type", "event_type", kOmitEmpty));

// Details of an event that depend on its kind; the four records are always
// written, even empty.
struct ExtraInfo {
  entities::ConfigChange ConfigChange;
  entities::AlarmsOutput AlarmsOutput;
  entities::LeakInfo LeakInfo;
  entities::InternalEvent InternalEvent;
  int64_t UserId = 0;

  friend bool operator==(const ExtraInfo&, const ExtraInfo&) = default;
};

CTL_RECORD(ExtraInfo,
           CTL_FIELD(ConfigChange, "config_change", "config_change"),
           CTL_FIELD(AlarmsOutput, "alarms_output", "alarms_output"),
           CTL_FIELD(LeakInfo, "leak_info", "leak_info"),
           CTL_FIELD(InternalEvent, "internal_event", "internal_event"),
           CTL_FIELD(UserId, "user_id", "user_id", kOmitEmpty));

struct Event {
  entities::ExtraInfo ExtraInfo;
  std::string AckId;  // stored as "ackid", always
  EventId Id;
  lib_util::Instant DateTime;  // when it happened
  std::string Name;
  EventLog Code = 0;
  std::string SourceId;  // what produced it
  std::string TargetId;  // what it concerns; a unit's events are selected by it
  std::string Message;
  EventOrigin GeneratedBy;
  std::string GeneratedFor;  // whom it was generated for
  EventLog GeneratedForInt = 0;

  friend bool operator==(const Event&, const Event&) = default;
};

CTL_RECORD(Event,
           CTL_FIELD(ExtraInfo, "extra_info", "extra_info"),
           CTL_FIELD(AckId, "", "ack_id", kOmitJsonEmpty),
           CTL_FIELD(Id, "id", "id"),
           CTL_FIELD(DateTime, "date_time", "date_time"),
           CTL_FIELD(Name, "name", "name"),
           CTL_FIELD(Code, "code", "code"),
           CTL_FIELD(SourceId, "source_id", "source_id"),
           CTL_FIELD(TargetId, "target_id", "target_id"),
           CTL_FIELD(Message, "message", "message"),
           CTL_FIELD(GeneratedBy, "generated_by", "generated_by"),
           CTL_FIELD(GeneratedFor, "generated_for", "generated_for", kOmitEmpty),
           CTL_FIELD(GeneratedForInt, "generated_for_int", "generated_for_int", kOmitEmpty));

}  // namespace entities
