// Device: the head of every device record (measure and GPIO cards, energy
// meters, the controller itself): name, kind, the unit it serves, identity,
// versions and when it was last heard from. Its BSON and JSON keys are equal
// and never left out, so a stored device document reads back whole from
// either form.
//
// The head carries no slot for a more specific device: a device of a given
// kind is held by IDevice (idevice.h), never referred to from its head.
//
// A plain value; thread-safety as for any value.
#pragma once

#include <string>

#include "entities/equipment.h"
#include "lib_util/record/record.h"
#include "lib_util/time/instant.h"

namespace entities {

struct Device {
  std::string Name;
  DeviceType Type;              // "measure", "gpio", "energy", "controller"
  std::string MonitoredUnitId;  // the unit the device serves (a unit's Id)
  std::string Id;               // key of the by-identifier device operations
  std::string IpAddress;        // dotted address on the local network
  std::string SoftwareVersion;
  std::string HardwareVersion;
  std::string MacAddress;  // key under which measure and GPIO cards are saved
  std::string SerialNumber;
  bool IsReady = false;
  lib_util::Instant LastMessageReceivedAt;

  friend bool operator==(const Device&, const Device&) = default;
};

CTL_RECORD(Device,
           CTL_FIELD(Name, "name", "name"),
           CTL_FIELD(Type, "type", "type"),
           CTL_FIELD(MonitoredUnitId, "monitored_unit_id", "monitored_unit_id"),
           CTL_FIELD(Id, "id", "id"),
           CTL_FIELD(IpAddress, "ip_address", "ip_address"),
           CTL_FIELD(SoftwareVersion, "software_version", "software_version"),
           CTL_FIELD(HardwareVersion, "hardware_version", "hardware_version"),
           CTL_FIELD(MacAddress, "mac_address", "mac_address"),
           CTL_FIELD(SerialNumber, "serial_number", "serial_number"),
           CTL_FIELD(IsReady, "is_ready", "is_ready"),
           CTL_FIELD(LastMessageReceivedAt,
                     "last_message_received_at",
                     "last_message_received_at"));

}  // namespace entities
