// Sample device records shared by the record tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "entities/controller.h"
#include "entities/device.h"
#include "entities/energy.h"
#include "entities/gauge.h"
#include "entities/gpio.h"
#include "entities/measure_module.h"
#include "lib_util/record/record.h"
#include "support/bson_text.h"
#include "support/clock.h"

namespace entities_test {

// Builds one filled record for each kind of device, for tests that compare or log them. Each of
// the other record builders takes its common part from this function, passing its own type string,
// and then sets the fields of its kind. HeadKeys gives the same common part as expected text, so a
// value changed here must be changed in kHeadKeys too. The functions return fresh values, so a
// test may alter its copy freely.
inline entities::Device Head(const std::string& type) {
  entities::Device d;
  d.Name = "card A";
  d.Type = type;
  d.MonitoredUnitId = "unit-1";
  d.Id = "dev-1";
  d.IpAddress = "192.168.100.20";
  d.SoftwareVersion = "1.2.0";
  d.HardwareVersion = "B";
  d.MacAddress = "aa:bb:cc:00:11:22";
  d.SerialNumber = "SN42";
  d.IsReady = true;
  d.LastMessageReceivedAt = test_support::kTestTime;
  return d;
}

// The head above as canonical Extended JSON members (no braces).
inline const char* kHeadKeys = R"("name": "card A", "type": "%TYPE%",
    "monitored_unit_id": "unit-1", "id": "dev-1", "ip_address": "192.168.100.20",
    "software_version": "1.2.0", "hardware_version": "B", "mac_address": "aa:bb:cc:00:11:22",
    "serial_number": "SN42", "is_ready": true,
    "last_message_received_at": {"$date": {"$numberLong": "1709287200123"}})";

// Swaps the placeholder, six characters with its percent signs, for the type: "gpio" gives "type":
// "gpio". The placeholder must stay in kHeadKeys, since replace throws when find returns npos. The
// caller adds the braces and any further members.
inline std::string HeadKeys(const std::string& type) {
  std::string s = kHeadKeys;
  s.replace(s.find("%TYPE%"), 6, type);
  return s;
}

inline entities::ModuleMeasure Measure() {
  entities::ModuleMeasure m;
  m.Device = Head("measure");
  // Each number in this record differs from the others, so two swapped fields cannot cancel out in
  // a comparison. All of them are multiples of a quarter, which a double holds exactly, so their
  // text form has no rounding noise.
  m.GaugeOffset = {0.5, 2.25};
  m.DischargeTempCorrection = 1.5;
  m.DischargeTempCorrectionAuto = 1.75;
  m.StrainGaugeId = "SG-7";
  m.GaugeMvv = 2.5;
  m.GaugeType = 3.5;
  m.HpCalibration = 4.5;
  m.HpGasCalibration = 5.5;
  m.HpGasMax = 6.5;
  m.HpGasMin = 7.5;
  m.HpMax = 8.5;
  m.HpMin = 9.5;
  m.InputTempCorrection = 10.5;
  m.InputTempCorrectionAuto = 11.5;
  m.LpCalibration = 12.5;
  m.LpMax = 13.5;
  m.LpMin = 14.5;
  m.OutputTempCorrection = 15.5;
  m.OutputTempCorrectionAuto = 16.5;
  m.SuctionTempCorrection = 17.5;
  m.SuctionTempCorrectionAuto = 18.5;
  m.ExternalTempCorrectionAuto = 19.5;
  m.ExternalTempCorrection = 20.5;
  m.AssociatedTemp = {"p1", "p2", "p3", "p4", "p5"};
  m.ProbeTempList = {"p1", "p2"};
  m.MultipleCardType = "dual";
  return m;
}

inline entities::ModuleGPIO Gpio() {
  entities::ModuleGPIO g;
  g.Device = Head("gpio");
  g.GpioInputData.InputCompressorState = true;
  g.GpioInputData.InputWateringCondenser = true;
  g.GpioInputData.Input4_20 = 12.5;
  g.GpioOutputData.OutputAllAlarm = true;
  g.GpioOutputData.OutputTechnicalAlarm = true;
  // The blank entry sits third in the inputs and second in the outputs, so dropping blanks or
  // mixing up the two lists changes the result.
  g.AssociatedInput = {"DI1", "DI2", "", "DI4"};
  g.AssociatedOutput = {"DO1", "", "DO3", "DO4"};
  return g;
}

inline entities::ModuleEnergy Energy() {
  entities::ModuleEnergy e;
  e.Device = Head("energy");
  e.EnginesMapping.push_back({"eng-1", {"T1", "T2"}, entities::TC70A});
  // List::Empty() makes a list that is filled but has no entries. That differs from a never-filled
  // list, which is written as null.
  e.EnginesMapping.push_back(
      {"eng-2", lib_util::record::List<std::string>::Empty(), entities::TC1A});
  e.Connectors = 2;
  return e;
}

inline entities::ControllerConfig Controller() {
  entities::ControllerConfig c;
  c.Device = Head("controller");
  c.CustomerName = "Fresh Market";
  c.Language = "fr-FR";
  c.TimeZone = "Europe/Paris";
  c.MetricSystem = "metric";
  c.DateFormat = "DD/MM/YYYY";
  c.KernelVersion = "5.10";
  // The half second at the end keeps a fractional part in play: the instant is
  // 2023-11-14T22:13:20.5Z.
  c.InstallationDate = lib_util::Instant::FromUnixMillis(1700000000500);
  c.MacAddressExternal = "aa:bb:cc:00:00:01";
  c.ExternalTempCorrection = -0.5;
  c.ConnectionType = "ethernet";
  c.Dhcp = "on";
  c.MacAddressWifi = "aa:bb:cc:00:00:02";
  c.MacAddressModem = "aa:bb:cc:00:00:03";
  c.Mask = "255.255.255.0";
  c.LastInteraction = test_support::kTestTime;
  c.Gateway = "192.168.1.1";
  c.MqttHost = "broker.test";
  c.MqttFallbackHost = "broker2.test";
  c.MqttPrefix = "box";
  c.MqttZippedTriggerLevel = -300;
  c.WifiSsid = "site-net";
  c.WifiType = "wpa2";
  // The log tests search for this text, for the access-mode key below and for the bare word
  // "Secret". Keep both values in step with the constants there, and keep that word out of the
  // other fields.
  c.WifiKey = "wifi-Secret-123";
  c.VpnIpAddress = "10.8.0.2";
  c.UnitPrefix = "U";
  c.Country = "FR";
  c.ConnectionStatus = true;
  c.ConnectionMessage = "Connected";
  c.ExternalTempEnabled = true;
  c.IMSI = "208010000000001";
  c.CCID = "8933000000000000001";
  c.Level = -7;
  c.AccessModeKey = "ap-Secret-456";
  c.RootModeActivated = true;
  // Exactly 11:00:00 UTC on 2024-03-01, an instant with no fraction, unlike the other two in this
  // record.
  c.CurrentDateTime = lib_util::Instant::FromUnixMillis(1709290800000);
  c.IHMversion = "3.1";
  c.UBOOTversion = "2021.04";
  c.AllowedPhoneNumbers = {"+33600000001"};
  c.Repository = "stable";
  return c;
}

}  // namespace entities_test
