// ControllerConfig: the controller's own record (its head has Type
// "controller"), stored in its own collection. BSON and JSON keys are equal;
// nothing is left out while empty.
//
// WifiKey and AccessModeKey are secrets: stored and written to JSON unchanged
// (the controller needs them back in clear), masked in both log text forms of
// the record. Code that logs a document or a JSON text as a generic map masks
// them by key with MaskSecrets / MaskSecretsInJsonText below.
//
// Plain values and stateless functions; thread-safe.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "entities/device.h"
#include "lib_util/record/any.h"
#include "lib_util/record/list.h"
#include "lib_util/record/record.h"
#include "lib_util/time/instant.h"

namespace entities {

struct ControllerConfig {
  entities::Device Device;  // IpAddress and MacAddress: those of the connection in use
  std::string CustomerName;
  std::string Language;
  std::string TimeZone;  // time-zone name of the installation
  std::string MetricSystem;
  std::string DateFormat;
  std::string KernelVersion;
  lib_util::Instant InstallationDate;
  std::string MacAddressExternal;
  double ExternalTempCorrection = 0;
  std::string ConnectionType;  // kind of network connection in use
  std::string Dhcp;            // "on" or "off"
  std::string MacAddressWifi;
  std::string MacAddressModem;
  std::string Mask;  // network mask of the connection in use, dotted
  lib_util::Instant LastInteraction;
  std::string Gateway;
  std::string MqttHost;          // server of the remote publisher
  std::string MqttFallbackHost;  // its second server
  std::string MqttPrefix;
  int16_t MqttZippedTriggerLevel = 0;
  std::string WifiSsid;
  std::string WifiType;
  std::string WifiKey;  // secret
  std::string VpnIpAddress;
  std::string UnitPrefix;
  std::string Country;
  bool ConnectionStatus = false;
  std::string ConnectionMessage;  // localised "Connected" / "Not connected"
  bool ExternalTempEnabled = false;
  std::string IMSI;           // of the 4G modem's SIM card
  std::string CCID;           // of the SIM card
  int8_t Level = 0;           // 4G signal level
  std::string AccessModeKey;  // password of the controller's own access point; secret
  bool RootModeActivated = false;
  lib_util::Instant CurrentDateTime;
  std::string IHMversion;    // version of the user interface software
  std::string UBOOTversion;  // version of the boot loader
  lib_util::record::List<std::string> AllowedPhoneNumbers;
  std::string Repository;

  friend bool operator==(const ControllerConfig&, const ControllerConfig&) = default;
};

CTL_RECORD(
    ControllerConfig,
    CTL_FIELD(Device, "", "", kInline),
    CTL_FIELD(CustomerName, "customer_name", "customer_name"),
    CTL_FIELD(Language, "language", "language"),
    CTL_FIELD(TimeZone, "time_zone", "time_zone"),
    CTL_FIELD(MetricSystem, "metric_system", "metric_system"),
    CTL_FIELD(DateFormat, "date_format", "date_format"),
    CTL_FIELD(KernelVersion, "kernel_version", "kernel_version"),
    CTL_FIELD(InstallationDate, "installation_date", "installation_date"),
    CTL_FIELD(MacAddressExternal, "mac_address_external", "mac_address_external"),
    CTL_FIELD(ExternalTempCorrection, "external_temp_correction", "external_temp_correction"),
    CTL_FIELD(ConnectionType, "connection_type", "connection_type"),
    CTL_FIELD(Dhcp, "dhcp", "dhcp"),
    CTL_FIELD(MacAddressWifi, "mac_address_wifi", "mac_address_wifi"),
    CTL_FIELD(MacAddressModem, "mac_address_modem", "mac_address_modem"),
    CTL_FIELD(Mask, "mask", "mask"),
    CTL_FIELD(LastInteraction, "last_interaction", "last_interaction"),
    CTL_FIELD(Gateway, "gateway", "gateway"),
    CTL_FIELD(MqttHost, "mqtt_host", "mqtt_host"),
    CTL_FIELD(MqttFallbackHost, "mqtt_fallback_host", "mqtt_fallback_host"),
    CTL_FIELD(MqttPrefix, "mqtt_prefix", "mqtt_prefix"),
    CTL_FIELD(MqttZippedTriggerLevel, "mqtt_zipped_trigger_level", "mqtt_zipped_trigger_level"),
    CTL_FIELD(WifiSsid, "wifi_ssid", "wifi_ssid"),
    CTL_FIELD(WifiType, "wifi_type", "wifi_type"),
    CTL_FIELD(WifiKey, "wifi_key", "wifi_key", kSecret),
    CTL_FIELD(VpnIpAddress, "vpn_ip_address", "vpn_ip_address"),
    CTL_FIELD(UnitPrefix, "unit_prefix", "unit_prefix"),
    CTL_FIELD(Country, "country", "country"),
    CTL_FIELD(ConnectionStatus, "connection_status", "connection_status"),
    CTL_FIELD(ConnectionMessage, "connection_message", "connection_message"),
    CTL_FIELD(ExternalTempEnabled, "external_temp_enabled", "external_temp_enabled"),
    CTL_FIELD(IMSI, "imsi", "imsi"),
    CTL_FIELD(CCID, "ccid", "ccid"),
    CTL_FIELD(Level, "level", "level"),
    CTL_FIELD(AccessModeKey, "access_mode_key", "access_mode_key", kSecret),
    CTL_FIELD(RootModeActivated, "root_mode_activated", "root_mode_activated"),
    CTL_FIELD(CurrentDateTime, "current_date_time", "current_date_time"),
    CTL_FIELD(IHMversion, "ihm_version", "ihm_version"),
    CTL_FIELD(UBOOTversion, "uboot_version", "uboot_version"),
    CTL_FIELD(AllowedPhoneNumbers, "allowed_phone_numbers", "allowed_phone_numbers"),
    CTL_FIELD(Repository, "repository", "repository"));

// Masking secrets in generic maps. The secret keys are those of the secret
// fields of ControllerConfig ("wifi_key", "access_mode_key"). A masked value
// becomes lib_util::record::kSecretMask; an empty text or null stays as it is,
// so a log still tells a missing key from a set one. Keys are matched at every
// depth (nested documents and arrays of documents included).

// The document and JSON keys whose values are secrets.
const std::vector<std::string_view>& SecretKeys();
// A copy of `doc` with the value of every secret key masked.
nlohmann::json MaskSecrets(nlohmann::json doc);
nlohmann::ordered_json MaskSecrets(nlohmann::ordered_json doc);
lib_util::record::Any MaskSecrets(lib_util::record::Any doc);
lib_util::record::Any::Document MaskSecrets(lib_util::record::Any::Document doc);
// The JSON text `text` written again (compact, key order kept) with every
// secret key masked. A text that does not parse as JSON is not shown at all:
// the answer is then "<unreadable JSON text>".
std::string MaskSecretsInJsonText(std::string_view text);

}  // namespace entities
