// Process-wide settings: the programs, units, paths and host names the library
// reaches outside itself. Each holds the system's value as its default; tests
// point them elsewhere (stub programs, temporary directories) before use.
//
// Not synchronised: set them before starting threads that read them.
#pragma once

#include <string>

namespace lib_util {

struct Settings {
  // Programs (a name without "/" is found through the search path).
  std::string display_program = "oled_screen";
  std::string screensaver_program = "/usr/lib/vexmora/screensaver";
  std::string reboot_program = "reboot";
  std::string systemctl_program = "systemctl";
  std::string route_program = "/sbin/route";
  std::string nslookup_program = "/usr/bin/nslookup";
  // System units.
  std::string access_point_unit = "hostapd.service";
  std::string ppp_unit = "quectel-ppp.service";
  // Host of the server check; empty means the controller record's MQTT host.
  std::string server_address;
  // Files and directories.
  std::string interfaces_path = "/etc/network/interfaces";
  std::string usb_import_dir = "/media/usb_drive/";
};

// The one process-wide instance.
Settings& settings();

}  // namespace lib_util
