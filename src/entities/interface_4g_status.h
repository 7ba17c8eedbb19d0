// Interface4GStatus: the state of the 4G modem as the modem service reports
// it: SIM identity, signal level (0-100), data connection, network name. Only
// the fields with a JSON key form the JSON; the record is not stored.
//
// It also holds the modem link (`Mod`, an AT-command link of the modem
// driver, absent unless one is given) and the link's last error (`Err`); both
// stay out of documents and JSON. Through the link the status offers the
// seven modem operations, so a status can stand as the modem value
// (ModemInterface). Without a link every operation answers NoModemLink() and
// changes nothing. With one, an operation's successful answer is also kept in
// the matching field, and Err is set to the operation's error (cleared by a
// success).
//
// A plain value: copies share the link. Not safe for concurrent calls on one
// status.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "entities/service_records.h"
#include "lib_util/error.h"
#include "lib_util/hardware/interface_4g/modem_link.h"
#include "lib_util/record/record.h"
#include "uses_cases/interfaces/modem_interface.h"

namespace interface_4g {

// The error of a modem operation on a status without a link: "no 4G modem link".
lib_util::Error NoModemLink();

struct Interface4GStatus : public ModemInterface {
  std::string IMSI;                // subscriber identity of the SIM
  int8_t Level = 0;                // signal level, 0-100
  bool Connected = false;          // the modem has a data connection
  std::shared_ptr<ModemLink> Mod;  // the open link to the modem; null: none
  lib_util::Error Err;             // last error of the link
  std::string CCID;                // SIM card identifier
  std::string NetworkName;         // name of the mobile network

  Interface4GStatus() = default;
  // A status with these values and no link.
  Interface4GStatus(
      std::string imsi, int8_t level, bool connected, std::string ccid, std::string networkName)
      : IMSI(std::move(imsi)),
        Level(level),
        Connected(connected),
        CCID(std::move(ccid)),
        NetworkName(std::move(networkName)) {}

  // The modem operations (contracts in modem_interface.h), through Mod.
  Error DeleteMessage(int index) override;
  lib_util::Result<std::string> GetNetworkName() override;
  // Reads IMSI, CCID, Level, Connected and NetworkName through the link into
  // this status, stopping at the first error (fields read before it keep their
  // new values), and answers a copy. Without a link: a copy whose Err is
  // NoModemLink(), this status unchanged.
  Interface4GStatus GetSignalInfo() override;
  lib_util::Result<std::int8_t> GetSignalLevel() override;
  lib_util::Result<std::vector<entities::Message>> QueryUnreadMessages() override;
  Error SendSMS(const std::string& phoneNumber, const std::string& text) override;
  // The callback receives this status as the modem, so it must outlive the
  // listening. Without a link nothing happens.
  void StartSMSListener(SMSCallback callback) override;

  // Same values, same link (by identity) and same error.
  friend bool operator==(const Interface4GStatus& a, const Interface4GStatus& b) {
    return a.IMSI == b.IMSI && a.Level == b.Level && a.Connected == b.Connected && a.Mod == b.Mod &&
           a.Err == b.Err && a.CCID == b.CCID && a.NetworkName == b.NetworkName;
  }
};

CTL_RECORD(Interface4GStatus,
           CTL_FIELD(IMSI, "", "imsi"),
           CTL_FIELD(Level, "", "level"),
           CTL_FIELD(Connected, "", "connected"),
           CTL_FIELD(Mod, "", "", kNotStored | kNoJson),
           CTL_FIELD(Err, "", "", kNotStored | kNoJson),
           CTL_FIELD(CCID, "", "ccid"),
           CTL_FIELD(NetworkName, "", "name"));

}  // namespace interface_4g
