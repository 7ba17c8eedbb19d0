// Interface4GStatus: the state of the 4G modem as the modem service reports
// it: SIM identity, signal level (0-100), data connection, network name. Only
// the fields with a JSON key form the JSON; the record is not stored.
//
// The modem link and its last error (fields `Mod` and `Err`, between
// Connected and CCID), and the seven modem operations that let a status stand
// as the modem value, join this record with the modem interface. They will be
// neither stored nor written to JSON (kNotStored | kNoJson).
//
// A plain value; thread-safety as for any value.
#pragma once

#include <cstdint>
#include <string>

#include "lib_util/record/record.h"

namespace interface_4g {

struct Interface4GStatus {
  std::string IMSI;  // subscriber identity of the SIM
  int8_t Level = 0;  // signal level, 0-100
  bool Connected = false;  // the modem has a data connection
  // Mod, Err: the modem link and its last error, with the modem interface.
  std::string CCID;         // SIM card identifier
  std::string NetworkName;  // name of the mobile network

  friend bool operator==(const Interface4GStatus&, const Interface4GStatus&) = default;
};

CTL_RECORD(Interface4GStatus,
           CTL_FIELD(IMSI, "", "imsi"),
           CTL_FIELD(Level, "", "level"),
           CTL_FIELD(Connected, "", "connected"),
           CTL_FIELD(CCID, "", "ccid"),
           CTL_FIELD(NetworkName, "", "name"));

}  // namespace interface_4g

// Compiled once, in interface_4g_status.cpp.
extern template nlohmann::ordered_json lib_util::record::ToJson(
    const interface_4g::Interface4GStatus&);
extern template lib_util::Error lib_util::record::FromJson(const nlohmann::json&,
                                                           interface_4g::Interface4GStatus&);
extern template std::string lib_util::record::ToText(const interface_4g::Interface4GStatus&, bool);
