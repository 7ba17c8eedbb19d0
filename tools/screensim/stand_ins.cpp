/*
 * Sets up the library's fakes and recorders to behave like a box, rather than implementing the
 * interfaces here. StandInPrograms loads answers into its runner, while the publisher, system and
 * modem functions each build an object, give it its state and return it. Callbacks on these
 * objects turn calls into lines of the shared StepLog. They hold the log by shared pointer, so it
 * lives as long as they do. Faults and key state are taken over at construction; changing the
 * caller's Faults or UsbKey afterwards has no effect.
 */
#include "stand_ins.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "lib_util/settings.h"

namespace screensim {

namespace fs = std::filesystem;
using lib_util::Error;

// --- StepLog ---

void StepLog::Add(std::string line) {
  std::lock_guard<std::mutex> lock(mu_);
  lines_.push_back(std::move(line));
}

std::vector<std::string> StepLog::Take() {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<std::string> out;
  // Handing over the lines and emptying the log happen under the same lock, so no line is lost or
  // returned twice.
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
  // An uplink outside the three names adds no default line, which is how "none" yields a table
  // with just the eth0 network.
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

StandInPrograms::StandInPrograms(std::shared_ptr<StepLog> log, const Faults& faults) {
  const lib_util::Settings& s = lib_util::settings();
  // The route program gets its table in both cases; the fault changes only the exit status from 0
  // to 1.
  runner_.SetAnswer(s.route_program, routeTable(faults.uplink), faults.routeFails ? 1 : 0);
  // An answer is set just for the failing case; otherwise nslookup and systemctl are left to the
  // runner's own default.
  if (faults.nameCheckFails) runner_.SetAnswer(s.nslookup_program, "", 1);
  if (faults.systemctlFails) runner_.SetAnswer(s.systemctl_program, "", 1);
  runner_.OnRun([log](const lib_util::process::RecordingRunner::Run& run,
                      const lib_util::process::RunResult& result) {
    // The size check keeps args[3] in range; a display call of another shape is logged as a plain
    // run.
    if (run.program == lib_util::settings().display_program && run.args.size() == 4) {
      log->Add("screen: " + run.args[3]);
      return;
    }
    std::string line = "run: " + run.program;
    for (const std::string& a : run.args) line += " " + a;
    // The text is fixed, so it has to change together with the status 1 used in the answers above.
    if (result.err) line += " => exit status 1";
    log->Add(line);
  });
}

StandInNetwork::StandInNetwork() {
  list_.Add("eth1", {0x02, 0x00, 0x5e, 0x10, 0x00, 0x01}, {{"192.168.1.50", "255.255.255.0"}});
  list_.Add("wlan0", {0x02, 0x00, 0x5e, 0x10, 0x00, 0x02}, {{"192.168.2.50", "255.255.255.0"}});
  list_.Add("ppp0", {}, {{"10.64.12.34", "255.255.255.255"}});
}

// --- Publisher ---

std::shared_ptr<interfaces::RecordingPublisher> StandInPublisher(std::shared_ptr<StepLog> log) {
  auto publisher = std::make_shared<interfaces::RecordingPublisher>();
  // The callback captures the log but not the publisher, since a publisher owning a callback that
  // owns it would never be freed.
  publisher->OnCall([log](const interfaces::Publication& p) {
    // Operations are matched by name, so these strings must equal the ones the recorder reports.
    // Other operations add no line.
    if (p.operation == "PublishFirmware") {
      log->Add("led: " + p.topic + " " + p.PayloadText());
    } else if (p.operation == "PublishGeneric") {
      log->Add("publish: " + p.topic + " " + p.PayloadText());
    }
  });
  return publisher;
}

// --- System ---

namespace {

// Moves the export's files onto the mounted key `key`, under the serial
// number of the stored controller record.
Error moveOntoKey(StepLog& log,
                  const UsbKey& key,
                  interfaces::Persistence& persistence,
                  const std::vector<std::string>& names) {
  // The record is read at each move, so a serial number stored during the session is used by the
  // next export.
  auto [controller, err] = persistence.GetController();
  lib_util::IgnoreError(
      err, "no record: the files go under an empty serial number, as the import reads them");
  for (const std::string& name : names) {
    fs::path from = fs::current_path() / (name + ".json");
    fs::path to = fs::path(key.dir) / (controller.Device.SerialNumber + "-" + name + ".json");
    std::error_code ec;
    // One failed name ends the whole call, so with this fault set no file is moved, whatever the
    // number of names.
    if (key.moveFails) {
      ec = std::make_error_code(std::errc::no_space_on_device);
    } else {
      fs::rename(from, to, ec);
      // A missing source also arrives here; the copy then fails too and supplies the message that
      // is logged and returned.
      if (ec) {  // another file system: copy, then remove
        ec.clear();
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
        // Removal waits for a successful copy, so a failed copy never costs the source file.
        if (!ec) fs::remove(from, ec);
      }
    }
    if (ec) {
      Error moveErr("mv " + name + ".json: " + ec.message());
      log.Add("usb: " + moveErr.message());
      return moveErr;
    }
    // Logged per file, so after a later failure the step log still shows which files reached the
    // key.
    log.Add("usb: " + to.filename().string());
  }
  return {};
}

}  // namespace

std::shared_ptr<interfaces::RecordingSystem> StandInSystem(
    std::shared_ptr<StepLog> log,
    const UsbKey& key,
    std::shared_ptr<interfaces::Persistence> persistence) {
  auto system = std::make_shared<interfaces::RecordingSystem>();
  switch (key.state) {
    case UsbKey::State::kAbsent:
      break;
    case UsbKey::State::kUnmountable:
      // The device is listed with an empty directory, while the mounted flag set below stays
      // false.
      system->SetUsbDevices({{"sda1", ""}});
      break;
    case UsbKey::State::kMounted:
      system->SetUsbDevices({{"sda1", key.dir}});
      break;
  }
  if (key.state == UsbKey::State::kMounted) {
    system->SetMounted(true, "USB key is~~mounted on~");
    // The key is captured by value because the callback outlives this function's reference
    // parameter; the shared pointer likewise keeps the persistence alive.
    system->OnExecuteMv([log, key, persistence](const std::vector<std::string>& names) {
      return moveOntoKey(*log, key, *persistence, names);
    });
  } else {
    system->SetMounted(false, kCannotMountText);
    // No move callback is installed here, so a refused move leaves no "usb:" line.
    system->SetMvError(Error("no USB key"));
  }
  // Moves are not handled here because moveOntoKey writes its own lines, with the result of each
  // file.
  system->OnCall([log](const interfaces::SystemCall& call) {
    if (call.operation == "DisplayMessage") {
      log->Add("system display: " + call.args[0]);
    } else if (call.operation == "RebootDevice") {
      log->Add("system reboot");
    }
  });
  return system;
}

// --- Modem ---

std::shared_ptr<interface_4g::FakeModem> StandInModem(std::shared_ptr<StepLog> log,
                                                      std::optional<std::int8_t> lastLevel,
                                                      bool fails) {
  interface_4g::Interface4GStatus status;
  // A level of 0 is still an answer and gives a connected status; only an absent level leaves the
  // default one.
  if (lastLevel) {
    status = interface_4g::Interface4GStatus(
        "208019999999999", *lastLevel, true, "8933999999999999999", "Simulated network");
  }
  // Must follow the assignment above, which would overwrite the error. The earlier level and
  // identity stay in the status beside it.
  if (fails) status.Err = Error(kModemErrorText);
  auto modem = std::make_shared<interface_4g::FakeModem>(std::move(status));
  // Logs the status handed to the callback; the local one has been moved from by now.
  modem->OnSignalInfo([log](const interface_4g::Interface4GStatus& answered) {
    if (answered.Err) {
      log->Add("modem: " + answered.Err.message());
    } else {
      log->Add("modem: level " + std::to_string(answered.Level) +
               (answered.Connected ? ", connected" : ", not connected"));
    }
  });
  return modem;
}

}  // namespace screensim
