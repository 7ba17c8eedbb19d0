// The simulator's stand-ins for everything outside the library: the MQTT
// publisher, the system/USB-key service, the 4G modem, the network
// interfaces, every platform program (display, screensaver, reboot,
// systemctl, route, nslookup) and the clock.
//
// Nothing leaves the process: programs are never started, the publisher
// sends nothing, the modem and interfaces are made up. What the stand-ins are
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
// with its arguments. The route program answers a default route through
// eth1; every program succeeds.
class StandInPrograms {
 public:
  explicit StandInPrograms(std::shared_ptr<StepLog> log);
  ~StandInPrograms();  // puts the real runner back
  StandInPrograms(const StandInPrograms&) = delete;
  StandInPrograms& operator=(const StandInPrograms&) = delete;

 private:
  std::shared_ptr<StepLog> log_;
};

// The network as the connection check sees it: eth1 at 192.168.1.50/24.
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
  Error PublishConnectionCurrentStatus(const entities::CurrentConnectionStatus&) override { return {}; }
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

// The system service. With a mount directory the USB key is present there:
// the export's files "<name>.json" of the working directory are moved onto
// it as "<serial number>-<name>.json", the names the import reads. Without
// one there is no key.
class SimSystem : public interfaces::System {
 public:
  SimSystem(std::shared_ptr<StepLog> log, std::optional<std::string> mountDir,
            std::shared_ptr<interfaces::Persistence> persistence);

  Error DisplayMessage(const std::string& message) override;
  Error ExecuteMv(const std::vector<std::string>& names) override;
  Error ExecuteUmount() override { return {}; }
  std::pair<std::map<std::string, std::string>, Error> GetUsbDevices() override;
  std::pair<std::string, bool> HasUsbAlreadyMounted() override;
  bool IsUsbAlreadyMounted(const std::string&) override { return mountDir_.has_value(); }
  Error RebootDevice(const std::string& message) override;

 private:
  std::shared_ptr<StepLog> log_;
  std::optional<std::string> mountDir_;
  std::shared_ptr<interfaces::Persistence> persistence_;
};

// A modem connected to a made-up network with the given signal level.
class SimModem : public interface_4g::ModemInterface {
 public:
  explicit SimModem(std::int8_t level) : level_(level) {}

  Error DeleteMessage(int) override { return {}; }
  std::pair<std::string, Error> GetNetworkName() override { return {"Simulated network", {}}; }
  interface_4g::Interface4GStatus GetSignalInfo() override;
  std::pair<std::int8_t, Error> GetSignalLevel() override { return {level_, {}}; }
  std::pair<std::vector<entities::Message>, Error> QueryUnreadMessages() override { return {{}, {}}; }
  Error SendSMS(const std::string&, const std::string&) override { return {}; }
  void StartSMSListener(interface_4g::SMSCallback) override {}

 private:
  std::int8_t level_;
};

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

 private:
  void Sleep(std::chrono::microseconds d);

  mutable std::mutex mu_;
  std::condition_variable cv_;
  lib_util::Instant now_;
  std::multiset<lib_util::Instant> deadlines_;  // of the sleeps under way
  bool stopped_ = false;
  std::thread::id driver_;
};

}  // namespace screensim
