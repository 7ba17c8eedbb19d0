/*
 * Builds a small fixed installation in memory and saves it through the given store. Two local
 * helpers fill in the unit and card records; the units are saved first, then the cards that name
 * them by unit id, then the controller. The first save that fails ends the run with its error, and
 * nothing here undoes the saves made before it.
 */
#include "demo_installation.h"

#include <string>
#include <vector>

#include "entities/energy.h"
#include "entities/gpio.h"
#include "entities/measure_module.h"
#include "entities/unit.h"

namespace screensim {

namespace {

entities::Unit demoUnit(const std::string& id,
                        const std::string& name,
                        std::vector<std::string> unitStates) {
  entities::Unit u;
  u.Equipment.Id = id;
  u.Equipment.Name = name;
  // The first state must be read before the vector is moved from below. Unit "2" gets
  // "low_level_alarm" here and both of its states in the list; unit "3", given none, gets "ok" and
  // an empty list.
  u.UnitFlagsAndAlarms.UnitState = unitStates.empty() ? "ok" : unitStates.front();
  u.UnitFlagsAndAlarms.SimultaneousUnitState =
      lib_util::record::List<std::string>(std::move(unitStates));
  return u;
}

entities::Device demoCard(const std::string& type,
                          const std::string& id,
                          const std::string& unitId,
                          const std::string& mac) {
  entities::Device d;
  d.Name = id;
  d.Type = type;
  d.Id = id;
  d.MonitoredUnitId = unitId;
  d.MacAddress = mac;
  d.IpAddress = "192.168.0." + mac.substr(mac.size() - 2);
  return d;
}

}  // namespace

lib_util::Error WriteDemoInstallation(interfaces::Persistence& persistence) {
  for (const entities::Unit& u : {demoUnit("1", "Cold room", {"ok"}),
                                  demoUnit("2", "Freezer", {"low_level_alarm", "recalculation"}),
                                  demoUnit("3", "Ice machine", {})}) {
    if (lib_util::Error err = persistence.SaveUnit(u)) return err;
  }

  entities::ModuleMeasure measure;
  measure.Device = demoCard("measure", "sim-measure-1", "1", "02:00:5e:00:00:11");
  entities::ModuleGPIO gpio1;
  gpio1.Device = demoCard("gpio", "sim-gpio-1", "1", "02:00:5e:00:00:12");
  entities::ModuleEnergy meter;
  meter.Device = demoCard("energy", "sim-energy-1", "1", "02:00:5e:00:00:13");
  entities::ModuleGPIO gpio2;
  gpio2.Device = demoCard("gpio", "sim-gpio-2", "2", "02:00:5e:00:00:22");
  for (const entities::IDevice& d : {entities::IDevice(measure),
                                     entities::IDevice(gpio1),
                                     entities::IDevice(meter),
                                     entities::IDevice(gpio2)}) {
    if (lib_util::Error err = persistence.SaveDevice(d)) return err;
  }

  entities::ControllerConfig controller;
  controller.Device.Name = "Simulated controller";
  controller.Device.Type = "controller";
  controller.Device.Id = "sim-controller";
  controller.Device.SerialNumber = kDemoSerial;
  controller.CustomerName = "Demo shop";
  controller.Language = "en_GB";
  controller.TimeZone = "Europe/Paris";
  controller.MqttHost = "broker.sim.invalid";
  controller.ConnectionType = "ethernet";
  controller.AccessModeKey = kDemoAccessKey;
  return persistence.SaveController(controller);
}

}  // namespace screensim
