/*
 * Carries out the modem operations of a status by forwarding them to the shared link and folding
 * the answers back into the status. Each operation tests Mod before using it, and a missing link
 * leaves this status's own Err as it was.
 */
#include "entities/interface_4g_status.h"

#include "lib_util/record/internal/codec.h"

namespace interface_4g {

lib_util::Error NoModemLink() { return lib_util::Error("no 4G modem link"); }

lib_util::Error Interface4GStatus::DeleteMessage(int index) {
  if (!Mod) return NoModemLink();
  Err = Mod->DeleteMessage(index);
  return Err;
}

lib_util::Result<std::string> Interface4GStatus::GetNetworkName() {
  if (!Mod) return {"", NoModemLink()};
  auto [name, err] = Mod->ReadNetworkName();
  Err = err;
  // On failure the last known name stays in the field, while the caller still gets whatever name
  // came with the error.
  if (!err) NetworkName = name;
  return {name, err};
}

Interface4GStatus Interface4GStatus::GetSignalInfo() {
  if (!Mod) {
    Interface4GStatus answer = *this;
    answer.Err = NoModemLink();
    return answer;
  }
  // Stops at the first failing query: a link that does not answer would make
  // every further query wait for its own time-out.
  Err = [this]() -> lib_util::Error {
    auto [imsi, e1] = Mod->ReadIMSI();
    if (e1) return e1;
    IMSI = imsi;
    auto [ccid, e2] = Mod->ReadCCID();
    // Each early return leaves the lambda and lands in Err. If this read fails, IMSI is already
    // new while CCID, Level, Connected and NetworkName keep their former values.
    if (e2) return e2;
    CCID = ccid;
    auto [level, e3] = Mod->ReadSignalLevel();
    if (e3) return e3;
    Level = level;
    auto [connected, e4] = Mod->ReadDataConnected();
    if (e4) return e4;
    Connected = connected;
    auto [name, e5] = Mod->ReadNetworkName();
    if (e5) return e5;
    NetworkName = name;
    return {};
  }();
  return *this;
}

lib_util::Result<std::int8_t> Interface4GStatus::GetSignalLevel() {
  if (!Mod) return {0, NoModemLink()};
  auto [level, err] = Mod->ReadSignalLevel();
  Err = err;
  if (!err) Level = level;
  return {level, err};
}

lib_util::Result<std::vector<entities::Message>> Interface4GStatus::QueryUnreadMessages() {
  if (!Mod) return {{}, NoModemLink()};
  auto answer = Mod->ReadUnreadMessages();
  Err = answer.second;
  // The messages go only to the caller; the status keeps the error but no copy of them.
  return answer;
}

lib_util::Error Interface4GStatus::SendSMS(const std::string& phoneNumber,
                                           const std::string& text) {
  if (!Mod) return NoModemLink();
  Err = Mod->SendSMS(phoneNumber, text);
  return Err;
}

void Interface4GStatus::StartSMSListener(SMSCallback callback) {
  if (!Mod) return;
  // The lambda holds a raw pointer to this object, so messages reach this status and not a copy of
  // it, even though copies share the link.
  Mod->ListenSMS(
      [this, callback = std::move(callback)](const entities::Message& m) { callback(m, *this); });
}

}  // namespace interface_4g

// The encoding of each record of interface_4g_status.h, compiled here once (see
// lib_util/record/record.h).
template struct lib_util::record::Codec<interface_4g::Interface4GStatus>;
