// The fixture of the second-screen tests: a database of the test's own, the
// service doubles, the recording command runner (every display text is the
// "-m" argument of a recorded display run, and no program of the box runs),
// a test clock (a wall clock and a monotonic clock, which a test may also
// move apart) whose sleeps move both on at once, and a page context wired to
// all of them with DisplayOnScreen as its display function.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adapters/hardware/display_screen.h"
#include "adapters/second_screen/pages.h"
#include "adapters/second_screen/second_screen.h"
#include "adapters/second_screen/standby.h"
#include "languages/language/language.h"
#include "lib_util/process/recording_runner.h"
#include "lib_util/settings.h"
#include "lib_util/time/clock.h"
#include "support/clock.h"
#include "support/error_matchers.h"
#include "support/settings.h"
#include "support/store_fixture.h"
#include "uses_cases/interfaces/recording_publisher.h"
#include "uses_cases/interfaces/recording_system.h"

namespace second_screen_test {

using lib_util::Instant;
using std::chrono_literals::operator""h;
using std::chrono_literals::operator""min;
using std::chrono_literals::operator""s;
using Texts = std::vector<std::string>;

// 2024-05-01T08:00:00Z
inline const Instant kStart = Instant::FromUnixMillis(1714550400000);

inline entities::Unit MakeUnit(const std::string& id,
                               const std::string& name,
                               std::vector<std::string> unitStates) {
  entities::Unit u;
  u.Equipment.Id = id;
  u.Equipment.Name = name;
  u.UnitFlagsAndAlarms.SimultaneousUnitState =
      lib_util::record::List<std::string>(std::move(unitStates));
  return u;
}

template <class Card>
Card MakeCard(const std::string& type, const std::string& id, const std::string& unitId) {
  Card c;
  c.Device.Type = type;
  c.Device.Id = id;
  c.Device.MacAddress = "02:00:00:00:00:" + id;
  c.Device.MonitoredUnitId = unitId;
  return c;
}

class ScreenTest : public test_support::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    clock_.emplace(kStart, lib_util::clock::MonoTime(1000h));
    settings_.emplace();
    lib_util::settings().interfaces_path = "/nonexistent/second-screen-test/interfaces";
    languages::language::localizer.Set("en_GB");

    publisher = std::make_shared<interfaces::RecordingPublisher>();
    system = std::make_shared<interfaces::RecordingSystem>();
    screen.Gpersistence = ctx;
    screen.GremotePublisher = publisher;
    screen.systPers = system;
    screen.displayFunc = hardware::DisplayOnScreen;
  }

  void TearDown() override {
    second_screen::RequestStandByStop();
    second_screen::WaitStandByTask();
    second_screen::TimeStart.Store(Instant());
    clock_.reset();
    settings_.reset();
    languages::language::localizer.Set("en_GB");
    StoreTest::TearDown();
  }

  // The fixture installation: units "1" A ["ok"], "2" B ["recalculation",
  // "x"], "3" C []; a measure card, a GPIO card and a meter of unit "1"; a
  // GPIO card of unit "2".
  void SeedInstallation() {
    ASSERT_THAT(ctx->SaveUnit(MakeUnit("1", "A", {"ok"})), test_support::IsOk());
    ASSERT_THAT(ctx->SaveUnit(MakeUnit("2", "B", {"recalculation", "x"})), test_support::IsOk());
    ASSERT_THAT(ctx->SaveUnit(MakeUnit("3", "C", {})), test_support::IsOk());
    ASSERT_THAT(ctx->SaveDevice(MakeCard<entities::ModuleMeasure>("measure", "m1", "1")),
                test_support::IsOk());
    ASSERT_THAT(ctx->SaveDevice(MakeCard<entities::ModuleGPIO>("gpio", "g1", "1")),
                test_support::IsOk());
    ASSERT_THAT(ctx->SaveDevice(MakeCard<entities::ModuleEnergy>("energy", "e1", "1")),
                test_support::IsOk());
    ASSERT_THAT(ctx->SaveDevice(MakeCard<entities::ModuleGPIO>("gpio", "g2", "2")),
                test_support::IsOk());
  }

  // The installation above and a controller record connected by Ethernet,
  // with the access-point key "demo-key".
  void SeedConnectedInstallation() {
    SeedInstallation();
    SeedConnectedController();
  }

  // The controller record of SeedConnectedInstallation, stored anew (a
  // connection check stores its own result over it).
  void SeedConnectedController() {
    entities::ControllerConfig controller;
    controller.ConnectionStatus = true;
    controller.ConnectionMessage = "Connected";
    controller.ConnectionType = "ethernet";
    controller.AccessModeKey = "demo-key";
    ASSERT_THAT(ctx->SaveController(controller), test_support::IsOk());
  }

  // The texts written to the display so far, in order.
  Texts Shown() const {
    Texts out;
    for (const auto& run : runner.RunsOf("oled_screen"))
      out.push_back(run.args.size() == 4 ? run.args[3] : "?");
    return out;
  }

  std::vector<std::chrono::microseconds> Sleeps() const { return clock_->Sleeps(); }
  Instant Now() const { return clock_->Now(); }
  // A sleep of `d`: recorded, and both clocks moved on by it.
  void Slept(std::chrono::microseconds d) { clock_->Slept(d); }
  // The wall clock set forward (or back) by `d`; the monotonic clock stays.
  void MoveWallClock(std::chrono::microseconds d) { clock_->MoveWallClock(d); }
  // The monotonic clock moved on by `d`; the wall clock stays.
  void MoveMonotonicClock(std::chrono::microseconds d) { clock_->MoveMonotonicClock(d); }

  lib_util::process::RecordingRunner runner;
  std::shared_ptr<interfaces::RecordingPublisher> publisher;
  std::shared_ptr<interfaces::RecordingSystem> system;
  second_screen::SecondScreenCtx screen;

 private:
  std::optional<test_support::ScopedClock> clock_;
  std::optional<test_support::ScopedSettings> settings_;
};

}  // namespace second_screen_test
