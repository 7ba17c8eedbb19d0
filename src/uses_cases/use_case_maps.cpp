#include "uses_cases/use_case_maps.h"

#include "lib_util/record/internal/codec.h"
#include "lib_util/time/clock.h"

namespace uses_cases {

#define CTL_USE_CASE_MAP(Name, ...) \
  __VA_ARGS__& Name() {             \
    static __VA_ARGS__ map;         \
    return map;                     \
  }

CTL_USE_CASE_MAP(AlarmsFlagMap, std::map<std::string, std::map<entities::EventLog, bool>>)
CTL_USE_CASE_MAP(RebootRecordMap, std::map<std::string, RebootRecord>)
CTL_USE_CASE_MAP(tempInputDatas, std::map<std::string, TempInput>)
CTL_USE_CASE_MAP(RawInputDataU1, std::map<std::string, InputDataMeasure>)
CTL_USE_CASE_MAP(RawInputDataU2, std::map<std::string, InputDataMeasure>)
CTL_USE_CASE_MAP(RawInputDataU3, std::map<std::string, InputDataMeasure>)
CTL_USE_CASE_MAP(RawInputDataU4, std::map<std::string, InputDataMeasure>)
CTL_USE_CASE_MAP(SensorErrorMap, std::map<IdEventKey, uint64_t>)
CTL_USE_CASE_MAP(SensorRecoveringMap, std::map<IdEventKey, uint64_t>)
CTL_USE_CASE_MAP(LowLevelTimeMap, std::map<std::string, lib_util::Instant>)
CTL_USE_CASE_MAP(internalEventTime, std::map<internalEventKey, lib_util::Instant>)
CTL_USE_CASE_MAP(EnergyMeasure, std::map<std::string, MeasuresConnectors>)

#undef CTL_USE_CASE_MAP

HandOff<bool>& activationChan() {
  static HandOff<bool> chan;
  return chan;
}

lib_util::Instant& lastCarteMeasureDataTime() {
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
  lastCarteMeasureDataTime();
  return true;
}();

}  // namespace

}  // namespace uses_cases

// The encoding of each record of use_case_maps.h, compiled here once (see
// lib_util/record/record.h).
template class lib_util::record::Codec<uses_cases::RebootRecord>;
template class lib_util::record::Codec<uses_cases::InputDataMeasure>;
template class lib_util::record::Codec<uses_cases::TempInput>;
template class lib_util::record::Codec<uses_cases::IdEventKey>;
template class lib_util::record::Codec<uses_cases::internalEventKey>;
template class lib_util::record::Codec<uses_cases::MeasChannel>;
template class lib_util::record::Codec<uses_cases::MeasPhase>;
template class lib_util::record::Codec<uses_cases::MeasConnector>;
template class lib_util::record::Codec<uses_cases::MeasuresConnectors>;
