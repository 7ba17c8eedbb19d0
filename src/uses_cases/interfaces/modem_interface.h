// ModemInterface: the 4G modem of the box: its signal and SIM identity, and its
// SMS. Implemented outside this library, or by a status record holding a
// modem link (Interface4GStatus, entities/interface_4g_status.h).
//
// A modem may be absent: it is held as a ModemHandle, and callers test that
// one is present before calling it.
//
// Thread-safety is the implementation's; Interface4GStatus is a plain value
// and not safe for concurrent calls on one status.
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

struct Interface4GStatus;
class ModemInterface;

// Called for each SMS received, with the modem that received it.
using SMSCallback = std::function<void(const entities::Message&, ModemInterface&)>;

// Operations in slot order.
class ModemInterface {
 public:
  using Error = lib_util::Error;

  virtual ~ModemInterface() = default;

  // Deletes the SMS at `index` in the modem's store. No error once deleted.
  virtual Error DeleteMessage(int index) = 0;
  // The name of the mobile network, or the error that kept the modem from answering.
  virtual lib_util::Result<std::string> GetNetworkName() = 0;
  // The modem's status now: IMSI, Level (0-100), Connected, CCID and
  // NetworkName. A failure is carried in the status's Err; the fields the
  // modem could not answer are then those it had before.
  virtual Interface4GStatus GetSignalInfo() = 0;
  // The signal level (0-100), or the error that kept the modem from answering.
  virtual lib_util::Result<std::int8_t> GetSignalLevel() = 0;
  // The SMS not read yet, or the error that kept the modem from listing them.
  virtual lib_util::Result<std::vector<entities::Message>> QueryUnreadMessages() = 0;
  // Sends `text` to `phoneNumber`. No error once the modem has taken it.
  virtual Error SendSMS(const std::string& phoneNumber, const std::string& text) = 0;
  // From now on, calls `callback` for each SMS received. The modem must
  // outlive the listening.
  virtual void StartSMSListener(SMSCallback callback) = 0;

 protected:
  ModemInterface() = default;
  ModemInterface(const ModemInterface&) = default;
  ModemInterface& operator=(const ModemInterface&) = default;
};

// A modem, or none (null).
using ModemHandle = std::shared_ptr<ModemInterface>;

}  // namespace interface_4g

// GetSignalInfo's result type, so that callers need only this header.
#include "entities/interface_4g_status.h"
