// The simulator's stand-ins for everything outside the library: the MQTT
// publisher, the system/USB-key service, the 4G modem, the network
// interfaces, every platform program (display, screensaver, reboot,
// systemctl, route, nslookup) and the clock. They are the tests' stand-ins
// (testing/), set up here to answer as a box does.
//
// Nothing leaves the process: programs are never started, the publisher
// sends nothing, the modem and interfaces are made up. Every stand-in works
// unless told to fail as its counterpart fails on a box (Faults, UsbKey, the
// modem's options), so that each failure page can be walked. What the
// stand-ins are asked goes to the step log, which the simulator prints under
// the frame of the key that caused it (standard output, the screen); nothing
// goes to the log, since a display text can hold the access-point key.
//
// Thread-safe: the standby task uses the runner and the clock beside the
// driver's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib_util/hardware/iface_list/fake_interface_list.h"
#include "lib_util/process/recording_runner.h"
#include "uses_cases/interfaces/fake_modem.h"
#include "uses_cases/interfaces/persistence.h"
#include "uses_cases/interfaces/recording_publisher.h"
#include "uses_cases/interfaces/recording_system.h"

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

// Every run_program call answered without starting anything: the display
// program's text becomes a "screen:" line, any other program a "run:" line
// with its arguments, and " => exit status 1" when the run fails. The route
// program answers the routing table of the faults' uplink; it, nslookup and
// systemctl fail as the faults say; every other run succeeds.
class StandInPrograms {
 public:
  StandInPrograms(std::shared_ptr<StepLog> log, const Faults& faults);

 private:
  lib_util::process::RecordingRunner runner_;  // puts the real runner back when it goes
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

// The publisher: the LED command (PublishFirmware) becomes a "led:" line with
// the topic and the payload, PublishGeneric a "publish:" line; every call
// succeeds.
std::shared_ptr<interfaces::RecordingPublisher> StandInPublisher(std::shared_ptr<StepLog> log);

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
// the mount service answers kCannotMountText. A message to display becomes a
// "system display:" line, a reboot a "system reboot" line (nothing reboots).
std::shared_ptr<interfaces::RecordingSystem> StandInSystem(
    std::shared_ptr<StepLog> log,
    const UsbKey& key,
    std::shared_ptr<interfaces::Persistence> persistence);

// The error of a failing modem's queries.
inline constexpr const char* kModemErrorText = "no answer from the modem";

// A modem on a made-up network. `lastLevel`: the signal level of its last
// answer, connected; none: it never answered (no SIM identity, level 0, not
// connected). When it `fails`, every query fails with kModemErrorText and, as
// the modem contract says, its status keeps the values of the last answer
// with Err set. Each signal query adds a "modem:" line to the step log.
std::shared_ptr<interface_4g::FakeModem> StandInModem(std::shared_ptr<StepLog> log,
                                                      std::optional<std::int8_t> lastLevel,
                                                      bool fails);

}  // namespace screensim
