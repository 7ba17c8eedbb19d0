#include "sim_services.h"

#include <filesystem>
#include <system_error>

#include "adapters/second_screen/second_screen.h"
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
  out.swap(lines_);
  return out;
}

// --- Programs ---

namespace {

// What the route program prints on the box, with the uplink on eth1.
constexpr const char* kRouteTable =
    "Kernel IP routing table\n"
    "Destination     Gateway         Genmask         Flags Metric Ref    Use Iface\n"
    "default         192.168.1.1     0.0.0.0         UG    0      0        0 eth1\n"
    "192.168.1.0     0.0.0.0         255.255.255.0   U     0      0        0 eth1\n";

}  // namespace

StandInPrograms::StandInPrograms(std::shared_ptr<StepLog> log) : log_(std::move(log)) {
  std::shared_ptr<StepLog> steps = log_;
  lib_util::process::SetRunnerForTest(
      [steps](const std::string& program, const std::vector<std::string>& args) {
        const lib_util::Settings& s = lib_util::settings();
        lib_util::process::RunResult result;
        if (program == s.display_program && args.size() == 4) {
          steps->Add("screen: " + args[3]);
          return result;
        }
        std::string line = "run: " + program;
        for (const std::string& a : args) line += " " + a;
        steps->Add(line);
        if (program == s.route_program) result.output = kRouteTable;
        return result;
      });
}

StandInPrograms::~StandInPrograms() { lib_util::process::SetRunnerForTest(nullptr); }

StandInNetwork::StandInNetwork() {
  list_.Add("eth1", {0x02, 0x00, 0x5e, 0x10, 0x00, 0x01}, {{"192.168.1.50", "255.255.255.0"}});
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

SimSystem::SimSystem(std::shared_ptr<StepLog> log, std::optional<std::string> mountDir,
                     std::shared_ptr<interfaces::Persistence> persistence)
    : log_(std::move(log)), mountDir_(std::move(mountDir)), persistence_(std::move(persistence)) {}

Error SimSystem::DisplayMessage(const std::string& message) {
  log_->Add("system display: " + message);
  return {};
}

Error SimSystem::ExecuteMv(const std::vector<std::string>& names) {
  if (!mountDir_) return Error("no USB key");
  auto [controller, err] = persistence_->GetController();
  (void)err;  // no record: the files go under an empty serial number, as the import would read them
  for (const std::string& name : names) {
    fs::path from = fs::current_path() / (name + ".json");
    fs::path to = fs::path(*mountDir_) / (controller.Device.SerialNumber + "-" + name + ".json");
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) {  // another file system: copy, then remove
      ec.clear();
      fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
      if (!ec) fs::remove(from, ec);
    }
    if (ec) return Error("mv " + name + ".json: " + ec.message());
    log_->Add("usb: " + to.filename().string());
  }
  return {};
}

std::pair<std::map<std::string, std::string>, Error> SimSystem::GetUsbDevices() {
  if (!mountDir_) return {{}, {}};
  return {{{"sda1", *mountDir_}}, {}};
}

std::pair<std::string, bool> SimSystem::HasUsbAlreadyMounted() {
  if (!mountDir_) return {"can't mount~~USB key", false};
  return {"USB key is~~mounted on~", true};
}

Error SimSystem::RebootDevice(const std::string& /*message*/) {
  log_->Add("system reboot");
  return {};
}

// --- Modem ---

interface_4g::Interface4GStatus SimModem::GetSignalInfo() {
  return interface_4g::Interface4GStatus("208019999999999", level_, true, "8933999999999999999",
                                         "Simulated network");
}

// --- Clock ---

SimClock::SimClock(Instant start) : now_(start), driver_(std::this_thread::get_id()) {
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
  if (std::this_thread::get_id() == driver_) {
    now_ = now_ + d;
    return;
  }
  const Instant deadline = now_ + d;
  auto it = deadlines_.insert(deadline);
  cv_.notify_all();
  cv_.wait(lock, [&] { return stopped_ || now_ >= deadline; });
  deadlines_.erase(it);
  cv_.notify_all();
}

void SimClock::Settle() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    const int running = second_screen::StandByTasksRunning();
    if (running == 0) return;
    if (static_cast<int>(deadlines_.size()) >= running && *deadlines_.begin() > now_) return;
    // A task between two sleeps, or ending: it tells us only when it sleeps
    // again, so look again shortly as well.
    cv_.wait_for(lock, std::chrono::milliseconds(2));
  }
}

void SimClock::Stop() {
  std::lock_guard<std::mutex> lock(mu_);
  stopped_ = true;
  cv_.notify_all();
}

}  // namespace screensim
