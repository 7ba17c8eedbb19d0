// ModemLink: the open AT-command link to the 4G modem, as the modem driver
// offers it: one query or command per operation. The driver is not part of
// this library; Interface4GStatus (entities/interface_4g_status.h) reaches
// the modem through a link held in its `Mod` field.
//
// Implementations are expected to be safe for concurrent access from multiple
// threads without external synchronization.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "entities/service_records.h"
#include "lib_util/error.h"

namespace interface_4g {

class ModemLink {
 public:
  using Error = lib_util::Error;

  virtual ~ModemLink() = default;

  // What the link is (e.g. the serial device it talks through), for log lines.
  virtual std::string Name() const = 0;

  // Each query answers its value, or the error that kept the modem from answering.
  virtual lib_util::Result<std::string> ReadIMSI() = 0;         // subscriber identity of the SIM
  virtual lib_util::Result<std::string> ReadCCID() = 0;         // SIM card identifier
  virtual lib_util::Result<std::int8_t> ReadSignalLevel() = 0;  // 0-100
  virtual lib_util::Result<bool> ReadDataConnected() = 0;       // a data connection is up
  virtual lib_util::Result<std::string> ReadNetworkName() = 0;
  virtual lib_util::Result<std::vector<entities::Message>> ReadUnreadMessages() = 0;

  // Each command answers no error once the modem has done it.
  virtual Error DeleteMessage(int index) = 0;
  virtual Error SendSMS(const std::string& phoneNumber, const std::string& text) = 0;
  // From now on, calls `callback` for each SMS received (from the link's own thread).
  virtual void ListenSMS(std::function<void(const entities::Message&)> callback) = 0;

 protected:
  ModemLink() = default;
  ModemLink(const ModemLink&) = default;
  ModemLink& operator=(const ModemLink&) = default;
};

// The log text of a link field: the link's name, or "<nil>" when there is none.
inline std::string LogText(const std::shared_ptr<ModemLink>& link, bool /*plus*/) {
  return link ? link->Name() : std::string("<nil>");
}

}  // namespace interface_4g
