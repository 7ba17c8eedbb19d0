// ScriptedLink: a ModemLink answering set values, and an error on the one
// query named in `fail`; it records the queries asked, in order. For the
// modem-status tests and the pages and connection tests that walk the modem's
// failures through a real Interface4GStatus.
//
//   auto link = std::make_shared<interface_4g::ScriptedLink>();
//   link->fail = "CCID";              // ReadCCID answers "AT timeout on CCID"
//
// Not safe for concurrent use: its fields are plain, for one test's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "lib_util/hardware/interface_4g/modem_link.h"

namespace interface_4g {

class ScriptedLink : public ModemLink {
 public:
  using Error = lib_util::Error;

  // The query that fails: "IMSI", "CCID", "Level", "Connected", "Name",
  // "Unread", "Delete" or "Send"; empty: none.
  std::string fail;
  std::vector<std::string> asked;
  std::function<void(const entities::Message&)> listener;

  // The queries GetSignalInfo makes, in its order.
  static std::vector<std::string> SignalQueries() {
    return {"IMSI", "CCID", "Level", "Connected", "Name"};
  }

  std::string Name() const override { return "/dev/ttyUSB2"; }
  lib_util::Result<std::string> ReadIMSI() override {
    return Answer("IMSI", std::string("208150000000042"));
  }
  lib_util::Result<std::string> ReadCCID() override {
    return Answer("CCID", std::string("8933150000000000042"));
  }
  lib_util::Result<std::int8_t> ReadSignalLevel() override {
    return Answer("Level", std::int8_t{61});
  }
  lib_util::Result<bool> ReadDataConnected() override { return Answer("Connected", true); }
  lib_util::Result<std::string> ReadNetworkName() override {
    return Answer("Name", std::string("LinkNet"));
  }
  lib_util::Result<std::vector<entities::Message>> ReadUnreadMessages() override {
    return Answer("Unread", std::vector<entities::Message>{{3, "hello", "+33000000000", {}}});
  }
  Error DeleteMessage(int) override { return Answer("Delete", 0).second; }
  Error SendSMS(const std::string&, const std::string&) override {
    return Answer("Send", 0).second;
  }
  void ListenSMS(std::function<void(const entities::Message&)> cb) override {
    listener = std::move(cb);
  }

 private:
  template <class T>
  lib_util::Result<T> Answer(const std::string& what, T value) {
    asked.push_back(what);
    if (what == fail) return {T{}, Error("AT timeout on " + what)};
    return {value, {}};
  }
};

}  // namespace interface_4g
