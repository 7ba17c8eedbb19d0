/*
 * Holds the process-wide state behind accessor functions and compiles the record codecs. Callers
 * get references to the one shared object, so a change made through an accessor is seen by later
 * callers. An initializer touches the accessors once during static initialization, yet a call from
 * another file's static initializer also works, since the first call builds the object.
 */
#include "uses_cases/use_case_maps.h"

#include "lib_util/record/internal/codec.h"
#include "lib_util/time/clock.h"

namespace uses_cases {

// Each map is a function-local static: built on first use, then shared.
std::map<std::string, std::map<entities::EventLog, bool>>& AlarmsFlagMap() {
  // C++ makes this construction thread-safe, but not later use of the map.
  static std::map<std::string, std::map<entities::EventLog, bool>> map;
  return map;
}

std::map<std::string, RebootRecord>& RebootRecordMap() {
  static std::map<std::string, RebootRecord> map;
  return map;
}

std::map<std::string, TempInput>& tempInputDatas() {
  static std::map<std::string, TempInput> map;
  return map;
}

std::map<std::string, InputDataMeasure>& RawInputDataU1() {
  static std::map<std::string, InputDataMeasure> map;
  return map;
}

std::map<std::string, InputDataMeasure>& RawInputDataU2() {
  static std::map<std::string, InputDataMeasure> map;
  return map;
}

std::map<std::string, InputDataMeasure>& RawInputDataU3() {
  static std::map<std::string, InputDataMeasure> map;
  return map;
}

std::map<std::string, InputDataMeasure>& RawInputDataU4() {
  static std::map<std::string, InputDataMeasure> map;
  return map;
}

std::map<IdEventKey, uint64_t>& SensorErrorMap() {
  // Keys order by Id, then EventLog: ("a", 5) and ("a", 7) are separate neighbouring counters.
  // Indexing a missing key with [] inserts a 0.
  static std::map<IdEventKey, uint64_t> map;
  return map;
}

std::map<IdEventKey, uint64_t>& SensorRecoveringMap() {
  static std::map<IdEventKey, uint64_t> map;
  return map;
}

std::map<std::string, lib_util::Instant>& LowLevelTimeMap() {
  static std::map<std::string, lib_util::Instant> map;
  return map;
}

std::map<internalEventKey, lib_util::Instant>& internalEventTime() {
  // Here eventType orders first, so one target's entries are not contiguous.
  static std::map<internalEventKey, lib_util::Instant> map;
  return map;
}

std::map<std::string, MeasuresConnectors>& EnergyMeasure() {
  static std::map<std::string, MeasuresConnectors> map;
  return map;
}

HandOff<bool>& activationChan() {
  // Sender and receiver must meet on this same object, hence the reference.
  static HandOff<bool> chan;
  return chan;
}

lib_util::Instant& lastCarteMeasureDataTime() {
  // Now() runs on the first call only; later calls return whatever was last assigned.
  static lib_util::Instant t = lib_util::clock::Now();
  return t;
}

namespace {

// Package start-up: every map and the start time are in place before main runs.
[[maybe_unused]] const bool kStarted = [] {
  AlarmsFlagMap();
  RebootRecordMap();
  tempInputDatas();
  RawInputDataU1();
  RawInputDataU2();
  RawInputDataU3();
  RawInputDataU4();
  SensorErrorMap();
  SensorRecoveringMap();
  LowLevelTimeMap();
  internalEventTime();
  EnergyMeasure();
  activationChan();
  // Without this call the clock would start at first use: a first read ten minutes after launch
  // would show no time elapsed.
  lastCarteMeasureDataTime();
  return true;
}();

}  // namespace

}  // namespace uses_cases

// The encoding of each record of use_case_maps.h, compiled here once (see
// lib_util/record/record.h).
template struct lib_util::record::Codec<uses_cases::RebootRecord>;
template struct lib_util::record::Codec<uses_cases::InputDataMeasure>;
template struct lib_util::record::Codec<uses_cases::TempInput>;
template struct lib_util::record::Codec<uses_cases::IdEventKey>;
template struct lib_util::record::Codec<uses_cases::internalEventKey>;
template struct lib_util::record::Codec<uses_cases::MeasChannel>;
template struct lib_util::record::Codec<uses_cases::MeasPhase>;
template struct lib_util::record::Codec<uses_cases::MeasConnector>;
template struct lib_util::record::Codec<uses_cases::MeasuresConnectors>;
