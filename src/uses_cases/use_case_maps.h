// The use-case layer's run-time state: per-unit and per-event maps, the
// activation hand-off and the time of the last measure-card data. All are
// created before main runs (and on first use, whichever comes first), the
// maps empty and lastCarteMeasureDataTime set to the moment of start, and
// live for the whole process.
//
// The maps have no lock of their own: code that shares one of them between
// threads guards it itself. activationChan is safe for concurrent use.
// The records are plain values.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <string>

#include "entities/events.h"
#include "entities/gauge.h"
#include "entities/measure_module.h"
#include "lib_util/record/list.h"
#include "lib_util/record/record.h"
#include "lib_util/time/instant.h"
#include "uses_cases/hand_off.h"

namespace uses_cases {

struct RebootRecord {
  lib_util::Instant LastTime;
  int8_t RestNum = 0;

  friend bool operator==(const RebootRecord&, const RebootRecord&) = default;
};

CTL_RECORD(RebootRecord, CTL_FIELD(LastTime, "", ""), CTL_FIELD(RestNum, "", ""));

// One set of raw measures of a unit.
struct InputDataMeasure {
  entities::GaugeOffset GaugeOffset;
  double TankWeight = 0;
  double Lp = 0;
  double Hp = 0;
  double HpGas = 0;
  double InputTemp = 0;
  double OutputTemp = 0;
  double SuctionTemp = 0;
  double DischargeTemp = 0;
  double ExternalTemp = 0;

  friend bool operator==(const InputDataMeasure&, const InputDataMeasure&) = default;
};

CTL_RECORD(InputDataMeasure,
           CTL_FIELD(GaugeOffset, "", ""),
           CTL_FIELD(TankWeight, "", ""),
           CTL_FIELD(Lp, "", ""),
           CTL_FIELD(Hp, "", ""),
           CTL_FIELD(HpGas, "", ""),
           CTL_FIELD(InputTemp, "", ""),
           CTL_FIELD(OutputTemp, "", ""),
           CTL_FIELD(SuctionTemp, "", ""),
           CTL_FIELD(DischargeTemp, "", ""),
           CTL_FIELD(ExternalTemp, "", ""));

struct TempInput {
  InputDataMeasure Input;
  lib_util::Instant LastInteraction;
  entities::ModuleMeasure Device;

  friend bool operator==(const TempInput&, const TempInput&) = default;
};

CTL_RECORD(TempInput,
           CTL_FIELD(Input, "", ""),
           CTL_FIELD(LastInteraction, "", ""),
           CTL_FIELD(Device, "", ""));

// Key of the sensor counters: a target and an event code.
struct IdEventKey {
  std::string Id;
  entities::EventLog EventLog = 0;

  friend auto operator<=>(const IdEventKey&, const IdEventKey&) = default;
};

CTL_RECORD(IdEventKey, CTL_FIELD(Id, "", ""), CTL_FIELD(EventLog, "", ""));

// Key of the internal-event times: an internal event type and a target.
struct internalEventKey {
  entities::InternalEventType eventType;
  std::string targetId;

  friend auto operator<=>(const internalEventKey&, const internalEventKey&) = default;
};

CTL_RECORD(internalEventKey, CTL_FIELD(eventType, "", ""), CTL_FIELD(targetId, "", ""));

struct MeasChannel {
  int64_t Enable = 0;
  int64_t Mode = 0;
  int64_t Phase = 0;
  std::string Name;
  double PowerNoLoad = 0;
  double IndexEnergyActImport = 0;
  double IndexEnergyReactImportPositive = 0;
  double IndexEnergyReactImportNegative = 0;
  double PuissanceActive = 0;
  double PuissanceReactive = 0;
  double PF = 0;
  double Current = 0;
  double Voltage = 0;
  double Freq = 0;
  double OperatingTime = 0;
  int64_t Startup = 0;
  double THD = 0;
  int64_t OverCurrent = 0;
  int64_t Trip = 0;

  friend bool operator==(const MeasChannel&, const MeasChannel&) = default;
};

CTL_RECORD(MeasChannel,
           CTL_FIELD(Enable, "", ""),
           CTL_FIELD(Mode, "", ""),
           CTL_FIELD(Phase, "", ""),
           CTL_FIELD(Name, "", ""),
           CTL_FIELD(PowerNoLoad, "", ""),
           CTL_FIELD(IndexEnergyActImport, "", ""),
           CTL_FIELD(IndexEnergyReactImportPositive, "", ""),
           CTL_FIELD(IndexEnergyReactImportNegative, "", ""),
           CTL_FIELD(PuissanceActive, "", ""),
           CTL_FIELD(PuissanceReactive, "", ""),
           CTL_FIELD(PF, "", ""),
           CTL_FIELD(Current, "", ""),
           CTL_FIELD(Voltage, "", ""),
           CTL_FIELD(Freq, "", ""),
           CTL_FIELD(OperatingTime, "", ""),
           CTL_FIELD(Startup, "", ""),
           CTL_FIELD(THD, "", ""),
           CTL_FIELD(OverCurrent, "", ""),
           CTL_FIELD(Trip, "", ""));

struct MeasPhase {
  int64_t Sag = 0;
  int64_t Swell = 0;

  friend bool operator==(const MeasPhase&, const MeasPhase&) = default;
};

CTL_RECORD(MeasPhase, CTL_FIELD(Sag, "", ""), CTL_FIELD(Swell, "", ""));

struct MeasConnector {
  lib_util::record::List<MeasChannel> Channel;
  lib_util::record::List<MeasPhase> Phase;
  double GlobalPuissanceActive = 0;
  double GlobalIndexEnergyActImport = 0;
  double GlobalIndexEnergyReactImportPositive = 0;
  double GlobalIndexEnergyReactImportNegative = 0;
  double GlobalPuissanceReactive = 0;
  double GlobalPowerFactor = 0;
  double GlobalOperatingTime = 0;
  int64_t GlobalStartup = 0;
  double PowerImbalanceFactor = 0;
  double VoltageImbalanceFactor = 0;
  double SagLevel = 0;
  double SwellLevel = 0;
  double OvercurrentLevel = 0;

  friend bool operator==(const MeasConnector&, const MeasConnector&) = default;
};

CTL_RECORD(MeasConnector,
           CTL_FIELD(Channel, "", ""),
           CTL_FIELD(Phase, "", ""),
           CTL_FIELD(GlobalPuissanceActive, "", ""),
           CTL_FIELD(GlobalIndexEnergyActImport, "", ""),
           CTL_FIELD(GlobalIndexEnergyReactImportPositive, "", ""),
           CTL_FIELD(GlobalIndexEnergyReactImportNegative, "", ""),
           CTL_FIELD(GlobalPuissanceReactive, "", ""),
           CTL_FIELD(GlobalPowerFactor, "", ""),
           CTL_FIELD(GlobalOperatingTime, "", ""),
           CTL_FIELD(GlobalStartup, "", ""),
           CTL_FIELD(PowerImbalanceFactor, "", ""),
           CTL_FIELD(VoltageImbalanceFactor, "", ""),
           CTL_FIELD(SagLevel, "", ""),
           CTL_FIELD(SwellLevel, "", ""),
           CTL_FIELD(OvercurrentLevel, "", ""));

struct MeasuresConnectors {
  lib_util::record::List<MeasConnector> Connector;

  friend bool operator==(const MeasuresConnectors&, const MeasuresConnectors&) = default;
};

CTL_RECORD(MeasuresConnectors, CTL_FIELD(Connector, "", ""));

// The maps, by key; all empty at start.

// Per unit: the set of event codes whose alarm flag is raised.
std::map<std::string, std::map<entities::EventLog, bool>>& AlarmsFlagMap();
std::map<std::string, RebootRecord>& RebootRecordMap();
std::map<std::string, TempInput>& tempInputDatas();
// Raw measures, one map per unit slot 1 to 4.
std::map<std::string, InputDataMeasure>& RawInputDataU1();
std::map<std::string, InputDataMeasure>& RawInputDataU2();
std::map<std::string, InputDataMeasure>& RawInputDataU3();
std::map<std::string, InputDataMeasure>& RawInputDataU4();
std::map<IdEventKey, uint64_t>& SensorErrorMap();
std::map<IdEventKey, uint64_t>& SensorRecoveringMap();
std::map<std::string, lib_util::Instant>& LowLevelTimeMap();
std::map<internalEventKey, lib_util::Instant>& internalEventTime();
std::map<std::string, MeasuresConnectors>& EnergyMeasure();

// The activation hand-off (no buffer: a sender waits for a receiver).
HandOff<bool>& activationChan();
// Set to the moment of start; updated by the code that receives card data.
lib_util::Instant& lastCarteMeasureDataTime();

}  // namespace uses_cases
