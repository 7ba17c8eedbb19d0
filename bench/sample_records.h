// Records as the box's producers fill them, for the store and codec
// benchmarks: deterministic values (measured ones with two decimals, computed
// ones with all their digits), every field a real installation sets.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "entities/controller.h"
#include "entities/energy.h"
#include "entities/events.h"
#include "entities/gpio.h"
#include "entities/idevice.h"
#include "entities/measure_module.h"
#include "entities/output_data.h"
#include "entities/unit.h"
#include "lib_util/time/instant.h"

namespace bench {

using lib_util::Instant;

// A fixed sequence of pseudo-random values.
struct Values {
  // The state is a plain member with a fixed start, so two new Values give the same sequence.
  // Records built in the same order therefore come out equal from one process to the next.
  uint64_t state = 0x9E3779B97F4A7C15ull;
  double Unit() {
    // A linear congruential step; the unsigned product wraps modulo 2^64 by definition, which the
    // sequence relies on.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // Keeps the upper 53 bits, as many as a double holds exactly, and divides by 2^53. The result
    // is at least 0 and below 1: a shifted state of 2^52 gives 0.5.
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  }
  double Measured(double lo, double hi) {
    // Rounds to two decimals: for 20 to 80, a draw of 0.5123 gives 50.738 and then 50.74. Rounding
    // can reach `hi` itself, which Computed stays clear of apart from floating-point rounding.
    return std::round((lo + Unit() * (hi - lo)) * 100) / 100;
  }
  double Computed(double lo, double hi) { return lo + Unit() * (hi - lo); }
};

// Fills what measurements and averages share and takes 48 draws from `v`: 14 for the base values,
// 3 for the engine, 30 for its phases and 1 for Cop. Adding, removing or moving a draw changes the
// values that follow. Id and Flag are left to the caller.
inline void FillBase(entities::BaseOutputData& b, Instant at, const std::string& unit, Values& v) {
  b.DateTime = at;
  b.UnitId = unit;
  b.TankWeight = v.Measured(20, 80);
  b.AverageReference = v.Measured(40, 60);
  b.InputTemp = v.Measured(-30, 10);
  b.OutputTemp = v.Measured(-30, 10);
  b.SuctionTemp = v.Measured(-35, 0);
  b.ExternalTemp = v.Measured(-10, 35);
  b.DischargeTemp = v.Measured(50, 110);
  b.Lp = v.Measured(0.5, 4);
  b.Hp = v.Measured(8, 25);
  b.HpGas = v.Measured(8, 25);
  b.HpTemp = v.Measured(20, 50);
  b.LpTemp = v.Measured(-40, -5);
  b.DischargeTempIsentropic = v.Computed(40, 100);
  b.CalculatedCondenserRate = v.Computed(0, 1);
  b.LowLevelLimit = 15;
  entities::EnergyMeasure e;
  e.EngineId = "compressor-1";
  e.Power = v.Measured(2, 12);
  e.Energy = v.Measured(1000, 90000);
  e.Intensity = v.Measured(3, 25);
  // Three phases with ten draws each, pushed in order, so the nested array has a fixed length in
  // each record.
  for (int p = 0; p < 3; ++p) {
    entities::Phase ph;
    ph.PowerActive = v.Measured(0.5, 4);
    ph.PowerReactive = v.Measured(0.1, 2);
    ph.Intensity = v.Measured(1, 9);
    ph.Voltage = v.Measured(225, 240);
    ph.CosPhis = v.Computed(0.7, 1);
    ph.Frequency = v.Measured(49.9, 50.1);
    ph.PowerFactor = v.Computed(0.7, 1);
    ph.EnergyActive = v.Measured(300, 30000);
    ph.EnergyReactivePositive = v.Measured(10, 3000);
    ph.EnergyReactiveNegative = v.Measured(1, 300);
    e.Phases.push_back(ph);
  }
  e.Cop = v.Computed(1.5, 4.5);
  b.Energy.push_back(e);
}

// One acquisition of a three-phase metered unit with one compressor.
inline entities::OutputDataUnit Measurement(int64_t i,
                                            Instant at,
                                            const std::string& unit,
                                            Values& v) {
  entities::OutputDataUnit m;
  FillBase(m.BaseOutputData, at, unit, v);
  m.BaseOutputData.Id = "m-" + std::to_string(i);
  // The index drives the flags without taking draws: Flag is set for 0, 7, 14 and so on, and
  // CompressorState is clear for the multiples of 3.
  m.BaseOutputData.Flag = i % 7 == 0;
  // Derived from the net weight, not drawn, so the two differ by 35 in each record.
  m.TankWeightGross = m.BaseOutputData.TankWeight + 35;
  m.CompressorCumulativePower = v.Measured(1000, 90000);
  m.HpGasTemp = v.Measured(20, 50);
  m.CompressorState = i % 3 != 0;
  m.LowLevelDelay = 300;
  m.LiquidHeightMm = v.Measured(100, 900);
  // The two escapes are the UTF-8 bytes of one accented letter. A hex escape takes as many hex
  // digits as follow, and the "g" after it ends it; a letter from a to f there would be swallowed.
  m.Description = "Chambre froide n\xc3\xa9gative";
  m.Reference = "CF-" + std::to_string(i % 4);
  m.Defrost = i % 50 == 0;
  m.UnwatchedWeight = v.Measured(0, 5);
  m.AverageHeight = v.Measured(100, 900);
  m.LowHeight = v.Measured(50, 150);
  m.Density = v.Computed(1.0, 1.3);
  m.TotalCop = v.Computed(1.5, 4.5);
  m.TotalPower = v.Measured(2, 12);
  // Runs from 0 to 19. The index must not be negative, because a negative remainder would become a
  // huge value in the unsigned cast.
  m.GazinLiquidPercent = static_cast<uint64_t>(i % 20);
  return m;
}

// The average of one period of the same unit.
inline entities::AverageOutputDataUnit Average(int64_t i,
                                               Instant at,
                                               const std::string& unit,
                                               Values& v) {
  entities::AverageOutputDataUnit a;
  FillBase(a.BaseOutputData, at, unit, v);
  a.BaseOutputData.Id = "a-" + std::to_string(i);
  a.NumberSamples = 10;
  a.OldSlope3days = v.Computed(-0.5, 0.5);
  a.RelearningPeriod = 3;
  // The draw happens just for every hundredth average, so the records after such an index continue
  // from a state one step further on.
  a.AddedCharge = i % 100 == 0 ? v.Measured(1, 10) : 0;
  a.Statistics3daysLimit = 5.5;
  return a;
}

inline entities::Device Head(const std::string& type, int i, Instant seen) {
  entities::Device d;
  d.Name = type + " card " + std::to_string(i);
  d.Type = type;
  // Wraps at 20, which matches the units "unit-0" to "unit-19" that the store benchmark seeds with
  // SiteUnit.
  d.MonitoredUnitId = "unit-" + std::to_string(i % 20);
  d.Id = type + "-" + std::to_string(i);
  // The last part is 20 + i, so it stays within 255 for indexes up to 235.
  d.IpAddress = "192.168.100." + std::to_string(20 + i);
  d.SoftwareVersion = "1.2." + std::to_string(i % 5);
  d.HardwareVersion = "B";
  char mac[32];
  // The index fills the last two bytes, high byte first: 300 is 1 * 256 + 44 and gives 01 and 2c.
  // The text takes 17 characters and a terminator, well inside the buffer.
  std::snprintf(mac, sizeof mac, "aa:bb:cc:00:%02x:%02x", i / 256, i % 256);
  d.MacAddress = mac;
  d.SerialNumber = "SN" + std::to_string(100000 + i);
  d.IsReady = i % 9 != 0;
  d.LastMessageReceivedAt = seen;
  return d;
}

inline entities::ModuleMeasure MeasureCard(int i, Instant seen) {
  entities::ModuleMeasure m;
  // The head carries the index into the names and ids; apart from StrainGaugeId, the settings
  // below are the same on each card, so the cards differ little in size.
  m.Device = Head("measure", i, seen);
  m.GaugeOffset = {0.5, 2.25};
  m.DischargeTempCorrection = 1.5;
  m.DischargeTempCorrectionAuto = 1.75;
  m.StrainGaugeId = "SG-" + std::to_string(i);
  m.GaugeMvv = 2.5;
  m.GaugeType = 3;
  m.HpCalibration = 4.5;
  m.HpGasCalibration = 5.5;
  m.HpGasMax = 45;
  m.HpGasMin = 0;
  m.HpMax = 45;
  m.HpMin = 0;
  m.InputTempCorrection = 0.25;
  m.InputTempCorrectionAuto = 0.5;
  m.LpCalibration = 1.25;
  m.LpMax = 10;
  m.LpMin = -1;
  m.OutputTempCorrection = -0.25;
  m.OutputTempCorrectionAuto = 0.1;
  m.SuctionTempCorrection = 0.3;
  m.SuctionTempCorrectionAuto = 0.2;
  m.ExternalTempCorrectionAuto = 0.4;
  m.ExternalTempCorrection = -0.4;
  m.AssociatedTemp = {"P1", "P2", "P3", "P4", "P5"};
  m.ProbeTempList = {"P1", "P2", "P3", "P4", "P5"};
  m.MultipleCardType = "single";
  return m;
}

inline entities::ModuleGPIO GpioCard(int i, Instant seen) {
  entities::ModuleGPIO g;
  g.Device = Head("gpio", i, seen);
  g.GpioInputData.InputCompressorState = i % 2 == 0;
  g.GpioInputData.InputWateringCondenser = i % 3 == 0;
  g.GpioInputData.Input4_20 = 12.5;
  g.GpioOutputData.OutputAllAlarm = i % 5 == 0;
  g.GpioOutputData.OutputTechnicalAlarm = i % 7 == 0;
  g.AssociatedInput = {"DI1", "DI2", "DI3", "DI4"};
  g.AssociatedOutput = {"DO1", "DO2", "DO3", "DO4"};
  return g;
}

inline entities::ModuleEnergy EnergyMeter(int i, Instant seen) {
  entities::ModuleEnergy e;
  e.Device = Head("energy", i, seen);
  // The engine names match those that FillBase and SiteUnit use. Connectors below agrees with the
  // two mappings pushed here, so change them together.
  e.EnginesMapping.push_back({"compressor-1", {"T1", "T2", "T3"}, entities::TC70A});
  e.EnginesMapping.push_back({"compressor-2", {"T1", "T2", "T3"}, entities::TC30A});
  e.Connectors = 2;
  return e;
}

// The i-th of a site's devices: measure cards, GPIO cards and energy meters in turn.
inline entities::IDevice SiteDevice(int i, Instant seen) {
  // Over the 50 devices that the store benchmark seeds, this gives 17 measure cards, 17 GPIO cards
  // and 16 energy meters.
  switch (i % 3) {
    case 0:
      return MeasureCard(i, seen);
    case 1:
      return GpioCard(i, seen);
    default:
      return EnergyMeter(i, seen);
  }
}

inline entities::ControllerConfig Controller(Instant now) {
  entities::ControllerConfig c;
  // Index 0 gives the id "controller-0" and, through the i % 9 rule in Head, IsReady false.
  c.Device = Head("controller", 0, now);
  c.CustomerName = "Fresh Market";
  c.Language = "fr-FR";
  c.TimeZone = "Europe/Paris";
  c.MetricSystem = "metric";
  c.DateFormat = "DD/MM/YYYY";
  c.KernelVersion = "5.10.120";
  // Has a fraction of half a second, so a date that is not on a whole second goes through the
  // codecs too.
  c.InstallationDate = Instant::FromUnixMillis(1700000000500);
  c.MacAddressExternal = "aa:bb:cc:00:00:01";
  c.ExternalTempCorrection = -0.5;
  c.ConnectionType = "ethernet";
  c.Dhcp = "on";
  c.MacAddressWifi = "aa:bb:cc:00:00:02";
  c.MacAddressModem = "aa:bb:cc:00:00:03";
  c.Mask = "255.255.255.0";
  c.LastInteraction = now;
  c.Gateway = "192.168.1.1";
  c.MqttHost = "broker.example.net";
  c.MqttFallbackHost = "broker2.example.net";
  c.MqttPrefix = "box";
  c.MqttZippedTriggerLevel = 300;
  c.WifiSsid = "site-net";
  c.WifiType = "wpa2";
  c.WifiKey = "wifi-Secret-123";
  c.VpnIpAddress = "10.8.0.2";
  c.UnitPrefix = "U";
  c.Country = "FR";
  c.ConnectionStatus = true;
  c.ConnectionMessage = "Connected";
  c.ExternalTempEnabled = true;
  c.IMSI = "208010000000001";
  c.CCID = "8933000000000000001";
  c.Level = 3;
  c.AccessModeKey = "ap-Secret-456";
  c.CurrentDateTime = now;
  c.IHMversion = "3.1.4";
  c.UBOOTversion = "2021.04";
  c.AllowedPhoneNumbers = {"+33600000001", "+33600000002"};
  c.Repository = "stable";
  return c;
}

inline entities::Unit SiteUnit(int i, Instant installed) {
  entities::Unit u;
  // Filled by position, like Maintenance, Configs and Engines below, so reordering the members of
  // these types would move values without an error wherever the types still fit. The id "unit-<i>"
  // is what Head and the events refer to.
  u.Equipment = {"Cold room " + std::to_string(i), "unit", "unit-" + std::to_string(i), {}};
  auto& f = u.UnitFlagsAndAlarms;
  // One instant serves for the unit's dates, so its content depends on the two arguments alone.
  f.LowLevelPreviousTime = installed;
  f.LowLevelTime = installed;
  f.Statistic3daysCalculated = 1.25;
  f.Statistic3DaysTime = installed;
  f.TechnicalTime = installed;
  f.UnitState = "normal";
  f.SimultaneousUnitState = {"normal"};
  f.OldSlope = 0.5;
  f.AverageReference = 42.25;
  u.Maintenance = {installed, "MS-" + std::to_string(i)};
  u.Configs = {30, 7, 0.5, 1.5, 2.5, 3.5, 400, 0.75};
  u.AdjustmentDay = 3;
  u.AdjustmentPercentage = 10;
  u.ColumnDiameter = 0.08;
  u.ColumnHeight = 1.2;
  u.ColumnTare = 3.5;
  u.ColumnType = "glass";
  u.CompressorType = "scroll";
  u.CondenserPower = 25.5;
  u.CondenserType = "air";
  u.CondenserVolume = 12.25;
  u.ConstTemp = 1.5;
  u.CreationDate = "2023-05-02";
  u.InstallationDate = installed;
  u.FluidCharge = 45.5;
  u.FluidType = "R404A";
  u.HpConsign = 18;
  u.LastRelearningDate = installed;
  u.LastTareDate = installed;
  u.LastRecalculationDate = installed;
  u.LowLevelDelay = 300;
  u.LowLevelDelayPumpdown = 600;
  u.LowLevelLimit = 20.5;
  u.LowLevelLimitPumpdown = 10.5;
  u.LpConsign = 3;
  u.NumberDaysRelearning = 14;
  u.NumberHoursRecalculation = 48;
  u.StartLineAnalysis = 2;
  u.Statistics3daysLimit = 5.5;
  u.Subcritical = true;
  u.SubcriticalPower = 30.5;
  u.TankDiameter = 0.5;
  u.TankNumber = 1;
  u.TankTilt = 2.5;
  u.TankType = "horizontal";
  u.TankLength = 1.75;
  u.TankVolume = 250.5;
  u.NbMeasureCard = 1;
  u.BottomTapHeight = 0.25;
  u.Engines = {
      entities::Engine{"compressor-1", true, "REF-1", 60, "Compressor 1", "auto", "scroll", 1},
      entities::Engine{"compressor-2", false, "REF-2", 40, "Compressor 2", "auto", "scroll", 2}};
  u.DayLowLevelLimit = {1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5};
  u.UnitType = "positive";
  u.InstalCoolingCapacity = 120.5;
  return u;
}

// An alarm event of a unit, with its details.
inline entities::Event UnitEvent(int64_t i, Instant at, const std::string& unit) {
  // The details are the same for each event. The index sets just the id and the source, which
  // wraps at 20, so a unit's events are close to equal in size.
  entities::Event e;
  e.ExtraInfo.AlarmsOutput = {18.5, 15};
  e.ExtraInfo.ConfigChange.Parameter = "low_level_limit";
  e.ExtraInfo.ConfigChange.OldValue = 15.0;
  e.ExtraInfo.ConfigChange.NewValue = 18.5;
  e.ExtraInfo.UserId = 7;
  e.Id = "evt-" + std::to_string(i);
  e.DateTime = at;
  e.Name = "Low level alarm";
  e.Code = entities::EVENT_LOW_LEVEL_ALARM;
  e.SourceId = "measure-" + std::to_string(i % 20);
  e.TargetId = unit;
  e.Message = "Tank level below the limit";
  e.GeneratedBy = "daemon";
  return e;
}

}  // namespace bench
