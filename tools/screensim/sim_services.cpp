/*
 * Stands in for the programs, network interfaces, publisher, USB key, modem and clock that the
 * library would otherwise use, so its screens can be walked inside one process. StandInPrograms
 * and SimClock install hooks in the library when constructed and clear them when destroyed, so
 * they must outlive the code that runs under them. The programs, publisher, system and modem write
 * to one shared StepLog, which Take empties between steps. In the clock, sleeping tasks register
 * deadlines under mu_; the driver moves now_ with Advance, then waits in Settle until those tasks
 * sleep again or have ended.
 */
#include "sim_services.h"

#include <filesystem>
#include <system_error>

#include "adapters/second_screen/standby.h"
#include "lib_util/settings.h"
#include "lib_util/time/clock.h"

namespace screensim {

namespace fs = std::filesystem;
using lib_util::Error;
using lib_util::Instant;

// --- StepLog ---

void StepLog::Add(std::string line) {
  std::lock_guard<std::mutex> lock(mu_);
  lines_.push_back(std::move(line));
}

std::vector<std::string> StepLog::Take() {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<std::string> out;
  // The swap reads and clears under one lock, so a line added by another thread lands either in
  // this result or in the next one, never in neither.
  out.swap(lines_);
  return out;
}

// --- Programs ---

namespace {

constexpr const char* kRouteHeader =
    "Kernel IP routing table\n"
    "Destination     Gateway         Genmask         Flags Metric Ref    Use Iface\n";

// What the route program prints on the box with the uplink on `uplink`; for
// "none", only the cards' local network.
std::string routeTable(const std::string& uplink) {
  std::string table = kRouteHeader;
  if (uplink == "eth1") {
    table += "default         192.168.1.1     0.0.0.0         UG    0      0        0 eth1\n";
  } else if (uplink == "wlan0") {
    table += "default         192.168.2.1     0.0.0.0         UG    600    0        0 wlan0\n";
  } else if (uplink == "ppp0") {
    table += "default         0.0.0.0         0.0.0.0         U     0      0        0 ppp0\n";
  }
  table += "192.168.0.0     0.0.0.0         255.255.255.0   U     0      0        0 eth0\n";
  if (uplink == "eth1")
    table += "192.168.1.0     0.0.0.0         255.255.255.0   U     0      0        0 eth1\n";
  if (uplink == "wlan0")
    table += "192.168.2.0     0.0.0.0         255.255.255.0   U     600    0        0 wlan0\n";
  return table;
}

}  // namespace

bool IsUplink(const std::string& name) {
  return name == "eth1" || name == "wlan0" || name == "ppp0" || name == "none";
}

StandInPrograms::StandInPrograms(std::shared_ptr<StepLog> log, const Faults& faults)
    : log_(std::move(log)) {
  // The runner captures its own shared pointer and a copy of the faults, not this object, so the
  // log stays alive for as long as the runner is installed.
  std::shared_ptr<StepLog> steps = log_;
  lib_util::process::SetRunnerForTest(
      [steps, faults](const std::string& program, const std::vector<std::string>& args) {
        const lib_util::Settings& s = lib_util::settings();
        lib_util::process::RunResult result;
        // Display calls leave here, before the fault checks, so a screen text cannot fail. With
        // other than four arguments the call is logged as an ordinary run, which also keeps
        // args[3] in range.
        if (program == s.display_program && args.size() == 4) {
          steps->Add("screen: " + args[3]);
          return result;
        }
        // The table is filled in even when the route program is to fail; the caller then gets both
        // output and error.
        if (program == s.route_program) result.output = routeTable(faults.uplink);
        if ((program == s.route_program && faults.routeFails) ||
            (program == s.nslookup_program && faults.nameCheckFails) ||
            (program == s.systemctl_program && faults.systemctlFails)) {
          result.err = lib_util::process::ExitStatusError(program, 1);
        }
        std::string line = "run: " + program;
        for (const std::string& a : args) line += " " + a;
        // The fixed text matches the status 1 set above, the one error this runner produces.
        if (result.err) line += " => exit status 1";
        steps->Add(line);
        return result;
      });
}

StandInPrograms::~StandInPrograms() { lib_util::process::SetRunnerForTest(nullptr); }

StandInNetwork::StandInNetwork() {
  list_.Add("eth1", {0x02, 0x00, 0x5e, 0x10, 0x00, 0x01}, {{"192.168.1.50", "255.255.255.0"}});
  list_.Add("wlan0", {0x02, 0x00, 0x5e, 0x10, 0x00, 0x02}, {{"192.168.2.50", "255.255.255.0"}});
  list_.Add("ppp0", {}, {{"10.64.12.34", "255.255.255.255"}});
}

// --- Publisher ---

Error SimPublisher::PublishFirmware(const std::string& topic, const interfaces::Bytes& payload) {
  log_->Add("led: " + topic + " " + std::string(payload.begin(), payload.end()));
  return {};
}

Error SimPublisher::PublishGeneric(const std::string& topic, const interfaces::Bytes& payload) {
  log_->Add("publish: " + topic + " " + std::string(payload.begin(), payload.end()));
  return {};
}

// --- System ---

SimSystem::SimSystem(std::shared_ptr<StepLog> log,
                     UsbKey key,
                     std::shared_ptr<interfaces::Persistence> persistence)
    : log_(std::move(log)), key_(std::move(key)), persistence_(std::move(persistence)) {}

Error SimSystem::DisplayMessage(const std::string& message) {
  log_->Add("system display: " + message);
  return {};
}

Error SimSystem::ExecuteMv(const std::vector<std::string>& names) {
  // Refused before the record is read or a file touched, and without a line in the step log.
  if (key_.state != UsbKey::State::kMounted) return Error("no USB key");
  auto [controller, err] = persistence_->GetController();
  lib_util::IgnoreError(
      err, "no record: the files go under an empty serial number, as the import reads them");
  for (const std::string& name : names) {
    fs::path from = fs::current_path() / (name + ".json");
    // With serial number "A12" and name "alarms", alarms.json becomes A12-alarms.json on the key.
    fs::path to = fs::path(key_.dir) / (controller.Device.SerialNumber + "-" + name + ".json");
    std::error_code ec;
    // The full key is simulated without touching the disk, so the source file stays where it was.
    if (key_.moveFails) {
      ec = std::make_error_code(std::errc::no_space_on_device);
    } else {
      fs::rename(from, to, ec);
      // Every rename error takes this path, not just a move across file systems. A missing source
      // fails again in the copy, and that second error is the one reported.
      if (ec) {  // another file system: copy, then remove
        ec.clear();
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
        // The source goes only after a complete copy. If removing it fails, the move is reported
        // as failed although the copy is on the key.
        if (!ec) fs::remove(from, ec);
      }
    }
    // The first failure ends the call; files moved for earlier names stay on the key.
    if (ec) {
      Error moveErr("mv " + name + ".json: " + ec.message());
      log_->Add("usb: " + moveErr.message());
      return moveErr;
    }
    log_->Add("usb: " + to.filename().string());
  }
  return {};
}

lib_util::Result<std::map<std::string, std::string>> SimSystem::GetUsbDevices() {
  switch (key_.state) {
    case UsbKey::State::kAbsent:
      return {{}, {}};
    case UsbKey::State::kUnmountable:
      // An empty directory beside the device name means it is plugged in but not mounted.
      return {{{"sda1", ""}}, {}};
    case UsbKey::State::kMounted:
      break;
  }
  return {{{"sda1", key_.dir}}, {}};
}

std::pair<std::string, bool> SimSystem::HasUsbAlreadyMounted() {
  if (key_.state != UsbKey::State::kMounted) return {kCannotMountText, false};
  return {"USB key is~~mounted on~", true};
}

Error SimSystem::RebootDevice(const std::string& /*message*/) {
  log_->Add("system reboot");
  return {};
}

// --- Modem ---

Error SimModem::error() const { return fails_ ? Error(kModemErrorText) : Error(); }

lib_util::Result<std::string> SimModem::GetNetworkName() {
  // A failing modem with an earlier answer returns the name together with the error, so callers
  // must check the error first.
  return {lastLevel_ ? "Simulated network" : "", error()};
}

interface_4g::Interface4GStatus SimModem::GetSignalInfo() {
  interface_4g::Interface4GStatus status;
  // Tests whether a level was given, not its value: a last level of 0 still counts as an answer
  // and gives a connected status.
  if (lastLevel_) {
    status = interface_4g::Interface4GStatus(
        "208019999999999", *lastLevel_, true, "8933999999999999999", "Simulated network");
  }
  // Set after the assignment above, which replaces the whole status and would wipe the error.
  status.Err = error();
  if (status.Err) {
    log_->Add("modem: " + status.Err.message());
  } else {
    log_->Add("modem: level " + std::to_string(status.Level) +
              (status.Connected ? ", connected" : ", not connected"));
  }
  return status;
}

lib_util::Result<std::int8_t> SimModem::GetSignalLevel() {
  return {lastLevel_.value_or(0), error()};
}

// --- Clock ---

SimClock::SimClock(Instant start) : now_(start), driver_(std::this_thread::get_id()) {
  // Both hooks hold a pointer to this object, which is why it cannot be copied and why the
  // destructor must clear them. The constructing thread becomes the driver.
  lib_util::clock::SetNowForTest([this] { return Now(); });
  lib_util::clock::SetSleepForTest([this](std::chrono::microseconds d) { Sleep(d); });
}

SimClock::~SimClock() {
  lib_util::clock::SetNowForTest(nullptr);
  lib_util::clock::SetSleepForTest(nullptr);
}

Instant SimClock::Now() const {
  std::lock_guard<std::mutex> lock(mu_);
  return now_;
}

void SimClock::Advance(std::chrono::microseconds d) {
  std::lock_guard<std::mutex> lock(mu_);
  now_ = now_ + d;
  cv_.notify_all();
}

void SimClock::Sleep(std::chrono::microseconds d) {
  std::unique_lock<std::mutex> lock(mu_);
  // The driver must not wait here: it is the thread that advances the clock, so nobody would be
  // left to wake it.
  if (std::this_thread::get_id() == driver_) {
    if (!driverHeld_) now_ = now_ + d;
    return;
  }
  // At time 10 s a sleep of 5 s gets deadline 15 s; advancing by 3 s leaves it asleep, 2 s more
  // ends it. A zero sleep returns without blocking.
  const Instant deadline = now_ + d;
  auto it = deadlines_.insert(deadline);
  // Wakes Settle, which may be waiting for this task to fall asleep.
  cv_.notify_all();
  cv_.wait(lock, [&] { return stopped_ || now_ >= deadline; });
  // Erasing by iterator removes just this sleep; erasing by value would also drop other sleeps
  // with the same deadline.
  deadlines_.erase(it);
  cv_.notify_all();
}

void SimClock::Settle() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    const int running = second_screen::StandByTasksRunning();
    if (running == 0) return;
    // The set is sorted, so begin() is the earliest deadline, and running is at least 1 here, so
    // the set is not empty. A deadline at or before now_ belongs to a task that is due but has not
    // woken yet, so counting sleepers alone would return too early.
    if (static_cast<int>(deadlines_.size()) >= running && *deadlines_.begin() > now_) return;
    // A task between two sleeps, or ending: it tells us only when it sleeps
    // again, so look again shortly as well.
    cv_.wait_for(lock, std::chrono::milliseconds(2));
  }
}

void SimClock::HoldDriverSleeps(bool hold) {
  std::lock_guard<std::mutex> lock(mu_);
  driverHeld_ = hold;
}

void SimClock::Stop() {
  std::lock_guard<std::mutex> lock(mu_);
  // Nothing resets this flag, so later sleeps on other threads also return at once.
  stopped_ = true;
  cv_.notify_all();
}

}  // namespace screensim
