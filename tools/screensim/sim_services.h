// The simulator's stand-ins for everything outside the library: the MQTT
// publisher, the system/USB-key service, the 4G modem, the network
// interfaces, every platform program (display, screensaver, reboot,
// systemctl, route, nslookup) and the clock.
//
// Nothing leaves the process: programs are never started, the publisher
// sends nothing, the modem and interfaces are made up. Every stand-in works
// unless told to fail as its counterpart fails on a box (Faults, UsbKey,
// SimModem), so that each failure page can be walked. What the stand-ins are
// asked goes to the step log, which the simulator prints under the frame of
// the key that caused it (standard output, the screen); the stand-ins write
// nothing to the log, since a display text can hold the access-point key.
//
// Thread-safe: the standby task uses the runner and the clock beside the
// driver's thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "entities/interface_4g_status.h"
#include "lib_util/hardware/iface_list/fake_interface_list.h"
#include "lib_util/process/process.h"
#include "lib_util/time/instant.h"
#include "uses_cases/interfaces/modem_interface.h"
#include "uses_cases/interfaces/persistence.h"
#include "uses_cases/interfaces/remote_publisher.h"
#include "uses_cases/interfaces/system.h"

namespace screensim {

// How the stand-ins fail, from the command line. The defaults make everything
// work.
struct Faults {
  // The interface of the default route: "eth1", "wlan0", "ppp0", or "none"
  // (a routing table without a default route: no network).
  std::string uplink = "eth1";
  bool routeFails = false;      // the route program ends with status 1: no routing table
  bool nameCheckFails = false;  // nslookup ends with status 1: the server's name does not resolve
  bool systemctlFails = false;  // every systemctl run ends with status 1 (unit masked or missing)
};

// The uplinks Faults::uplink accepts.
bool IsUplink(const std::string& name);

// The lines of one step, in call order.
class StepLog {
 public:
  void Add(std::string line);
  // The lines so far; the log is empty afterwards.
  std::vector<std::string> Take();

 private:
  std::mutex mu_;
  std::vector<std::string> lines_;
};

// Answers every run_program call without starting anything: the display
// program's text becomes a "screen:" line, any other program a "run:" line
// with its arguments, and " => " and the error when the run fails. The route
// program answers the routing table of the faults' uplink; it, nslookup and
// systemctl fail as the faults say; every other run succeeds.
class StandInPrograms {
 public:
  StandInPrograms(std::shared_ptr<StepLog> log, const Faults& faults);
  ~StandInPrograms();  // puts the real runner back
  StandInPrograms(const StandInPrograms&) = delete;
  StandInPrograms& operator=(const StandInPrograms&) = delete;

 private:
  std::shared_ptr<StepLog> log_;
};

// The network as the connection check sees it: eth1 at 192.168.1.50/24,
// wlan0 at 192.168.2.50/24, ppp0 at 10.64.12.34/32 (no hardware address, as
// on the box). Which one carries the default route is the route program's
// answer.
class StandInNetwork {
 public:
  StandInNetwork();

 private:
  iface_list::FakeInterfaceList list_;
};

class SimPublisher : public interfaces::RemotePublisher {
 public:
  explicit SimPublisher(std::shared_ptr<StepLog> log) : log_(std::move(log)) {}

  void CloseClientConnection() override {}
  bool GetIsConnected() override { return true; }
  Error ProcessAck(const interfaces::Bytes&) override { return {}; }
  Error PublishAlarm(const entities::Alarm&) override { return {}; }
  Error PublishAverageOutputData(const entities::AverageOutputDataUnit&) override { return {}; }
  Error PublishConnectionCurrentStatus(const entities::CurrentConnectionStatus&) override {
    return {};
  }
  Error PublishDevice(const entities::IDevice&) override { return {}; }
  Error PublishEvent(const entities::Event&) override { return {}; }
  // The LED command: a "led:" line with the topic and the payload.
  Error PublishFirmware(const std::string& topic, const interfaces::Bytes& payload) override;
  Error PublishGeneric(const std::string& topic, const interfaces::Bytes& payload) override;
  Error PublishGpioDataSent(const entities::ModuleGPIO&) override { return {}; }
  Error PublishOffset(const std::string&, const entities::GaugeOffset&) override { return {}; }
  Error PublishOutputData(const entities::OutputDataUnit&) override { return {}; }
  Error PublishProgression(const entities::RecalReappProgression&) override { return {}; }
  Error PublishUnit(const entities::Unit&) override { return {}; }

 private:
  std::shared_ptr<StepLog> log_;
};

// The USB key as the system service sees it.
struct UsbKey {
  enum class State {
    kAbsent,       // no key: nothing mounted
    kUnmountable,  // a key is plugged in (listed as sda1) but mounting it fails
    kMounted,      // mounted on `dir`
  };
  State state = State::kAbsent;
  std::string dir;         // kMounted: the mount directory
  bool moveFails = false;  // kMounted: the key is full, no file can be moved onto it
};

// The text of the mount service when no key is mounted.
inline constexpr const char* kCannotMountText = "can't mount~~USB key";

// The system service. With a mounted key, the files "<name>.json" of the
// working directory, for the names it is given (the collections the export
// completed), are moved onto it as "<serial number>-<name>.json", the names
// the import reads; a file that is not there fails the move as mv does
// ("mv <name>.json: No such file or directory"); on a full key the first move
// fails with "mv <name>.json: No space left on device". Without a mounted key
// the mount service answers kCannotMountText.
class SimSystem : public interfaces::System {
 public:
  SimSystem(std::shared_ptr<StepLog> log,
            UsbKey key,
            std::shared_ptr<interfaces::Persistence> persistence);

  Error DisplayMessage(const std::string& message) override;
  Error ExecuteMv(const std::vector<std::string>& names) override;
  Error ExecuteUmount() override { return {}; }
  lib_util::Result<std::map<std::string, std::string>> GetUsbDevices() override;
  std::pair<std::string, bool> HasUsbAlreadyMounted() override;
  bool IsUsbAlreadyMounted(const std::string&) override {
    return key_.state == UsbKey::State::kMounted;
  }
  Error RebootDevice(const std::string& message) override;

 private:
  std::shared_ptr<StepLog> log_;
  UsbKey key_;
  std::shared_ptr<interfaces::Persistence> persistence_;
};

// A modem on a made-up network. `lastLevel`: the signal level of its last
// answer, connected; none: it never answered (no SIM identity, level 0, not
// connected). When it `fails`, every query fails with kModemErrorText and, as
// the modem contract says, its status keeps the values of the last answer
// with Err set. Each signal query adds a "modem:" line to the step log.
class SimModem : public interface_4g::ModemInterface {
 public:
  SimModem(std::shared_ptr<StepLog> log, std::optional<std::int8_t> lastLevel, bool fails)
      : log_(std::move(log)), lastLevel_(lastLevel), fails_(fails) {}

  Error DeleteMessage(int) override { return error(); }
  lib_util::Result<std::string> GetNetworkName() override;
  interface_4g::Interface4GStatus GetSignalInfo() override;
  lib_util::Result<std::int8_t> GetSignalLevel() override;
  lib_util::Result<std::vector<entities::Message>> QueryUnreadMessages() override {
    return {{}, error()};
  }
  Error SendSMS(const std::string&, const std::string&) override { return error(); }
  void StartSMSListener(interface_4g::SMSCallback) override {}

 private:
  Error error() const;

  std::shared_ptr<StepLog> log_;
  std::optional<std::int8_t> lastLevel_;
  bool fails_;
};

// The error of a failing modem's queries.
inline constexpr const char* kModemErrorText = "no answer from the modem";

// The simulator's clock, installed as the library's clock. It stands still
// until Advance moves it. A sleep on the driver's thread (the 4G test's
// wait) moves it on at once; a sleep on any other thread (the standby task)
// lasts until the clock has been advanced past its end, or until Stop.
class SimClock {
 public:
  explicit SimClock(lib_util::Instant start);
  ~SimClock();  // puts the real clock back
  SimClock(const SimClock&) = delete;
  SimClock& operator=(const SimClock&) = delete;

  lib_util::Instant Now() const;
  void Advance(std::chrono::microseconds d);
  // Waits until every standby task is asleep until a later time, or none
  // runs, so that what the clock's move caused is done.
  void Settle();
  // Ends every sleep now and any later one at once.
  void Stop();
  // While held, a sleep on the driver's thread ends at once without moving
  // the clock: a page shown again takes no time.
  void HoldDriverSleeps(bool hold);

 private:
  void Sleep(std::chrono::microseconds d);

  mutable std::mutex mu_;
  std::condition_variable cv_;
  lib_util::Instant now_;
  std::multiset<lib_util::Instant> deadlines_;  // of the sleeps under way
  bool stopped_ = false;
  bool driverHeld_ = false;
  std::thread::id driver_;
};

}  // namespace screensim
