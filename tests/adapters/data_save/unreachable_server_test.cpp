#include <atomic>
#include <functional>
#include <thread>

#include "entities/idevice.h"
#include "store_helpers.h"
#include "uses_cases/interfaces/element_does_not_exists.h"

namespace stores_a_test {
namespace {

using lib_util::log::CaptureSink;
using lib_util::log::Level;

// A context whose server answers nothing: 127.0.0.1:27017 is the test server,
// so take another loopback address where nothing listens, with a short
// server-selection budget.
data_save::mongoCtx Unreachable() {
  auto [pool, err] = data_save::mongo::ClientPool::Create("mongodb://127.0.0.77:27017",
                                                          std::chrono::milliseconds(200));
  EXPECT_FALSE(err);
  return data_save::mongoCtx(data_save::mongoCtx::Clock::now(), "unreachable", pool);
}

TEST(StoresAFindsDeathTest, AFailedFindEndsTheProcess) {
  auto ctx = Unreachable();
  std::pair<const char*, std::function<void()>> finds[] = {
      {"ListEvents", [&] { ctx.ListEvents(); }},
      {"ListEventsBy", [&] { ctx.ListEventsBy("target_id", "u"); }},
      {"ListEventsBy code", [&] { ctx.ListEventsBy("code", "103"); }},
      {"GetEventsByUnit", [&] { ctx.GetEventsByUnit("u", 24, 5011); }},
      {"ListAdvices", [&] { ctx.ListAdvices(); }},
      {"ListDevices", [&] { ctx.ListDevices(); }},
  };
  for (auto& [name, call] : finds) {
    EXPECT_EXIT(call(), ::testing::ExitedWithCode(1), "FATAL .*") << name;
  }
}

// Every other operation survives the same failure and answers it.
TEST(StoresAUnreachableTest, OtherOperationsAnswerTheFailure) {
  auto ctx = Unreachable();
  CaptureSink sink;

  auto [devices, e1] = ctx.FindDevicesByFieldAndType("monitored_unit_id", "u", "gpio");
  EXPECT_TRUE(devices.empty());
  EXPECT_EQ(e1, interfaces::ElementDoesNotExists());
  EXPECT_EQ(CountPrefix(sink, Level::Error,
                        "Error in FindDevicesByFieldAndType:monitored_unit_id u type Device:gpio "),
            1);

  EXPECT_EQ(ctx.FindDeviceBy("id", "d").second, interfaces::ElementDoesNotExists());

  auto [controller, e2] = ctx.GetController();
  EXPECT_TRUE(data_save::mongo::IsUnreachable(e2)) << e2.message();
  EXPECT_EQ(CountPrefix(sink, Level::Error, "error when counting controllers:"), 1);

  sink.Clear();
  auto [tokens, e3] = ctx.GetListBlackListedTokens();
  EXPECT_FALSE(e3) << "never an error";
  EXPECT_EQ(CountPrefix(sink, Level::Warn, "error reading black listed tokens:"), 1);
  EXPECT_FALSE(sink.AnyContains("Set black listed tokens")) << "nothing written back";

  for (auto err : {ctx.GetEventById("e").second, ctx.FindMeasureById("m").second,
                   ctx.FindEnergyById("e").second, ctx.GetLocalStorage().second,
                   ctx.SaveEvent(entities::Event{}), ctx.DeleteDevice("d"),
                   ctx.UpdateDeviceId("a", "b")}) {
    EXPECT_TRUE(data_save::mongo::IsUnreachable(err)) << err.message();
  }
  EXPECT_EQ(ctx.FindGpioById("g").second.message(), "The element was not of type GPIO");
}

class StoresAThreadsTest : public FixedClockStoreTest {};

// Eight threads save and read back their own devices and events while one
// more lists both collections: nothing is lost, nothing read is torn.
TEST_F(StoresAThreadsTest, OwnRecordsSurviveConcurrentSavesAndLists) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 15;
  std::atomic<int> wrong{0};
  std::atomic<bool> done{false};

  auto worker = [&](int t) {
    const std::string unit = "unit-" + std::to_string(t);
    for (int i = 0; i < kPerThread; ++i) {
      const std::string id = "t" + std::to_string(t) + "-" + std::to_string(i);
      entities::Event e;
      e.Id = id;
      e.TargetId = unit;
      e.Code = i;
      e.DateTime = kNow;
      e.Message = "msg " + id;
      entities::ModuleGPIO g;
      g.Device.Id = id;
      g.Device.Name = "card " + id;
      g.Device.MacAddress = "mac-" + id;
      g.Device.MonitoredUnitId = unit;
      if (ctx->SaveEvent(e) || ctx->SaveGpio(g)) ++wrong;

      auto [dev, e1] = ctx->FindDeviceBy("id", id);
      g.Device.Type = "gpio";
      const auto* held = dev.get_if<entities::ModuleGPIO>();
      if (e1 || held == nullptr || !(*held == g)) ++wrong;
      auto [back, e2] = ctx->GetEventById(id);
      if (e2 || !(back == e)) ++wrong;
      auto [mine, e3] = ctx->GetEventsByUnit(unit, 0, 0);
      if (e3 || mine.size() != static_cast<size_t>(i + 1)) ++wrong;
      auto [cards, e4] = ctx->FindDevicesByFieldAndType("monitored_unit_id", unit, "gpio");
      if (e4 || cards.size() != static_cast<size_t>(i + 1)) ++wrong;
    }
  };
  auto lister = [&] {
    while (!done) {
      auto [devices, e1] = ctx->ListDevices();
      if (e1) ++wrong;
      for (const auto& d : devices) {
        const entities::Device* head = entities::HeadOf(d);
        if (head == nullptr || head->Name != "card " + head->Id ||
            head->MacAddress != "mac-" + head->Id) {
          ++wrong;
        }
      }
      auto [events, e2] = ctx->ListEvents();
      if (e2) ++wrong;
      for (const auto& e : events) {
        if (e.Message != "msg " + e.Id) ++wrong;
      }
    }
  };

  std::thread list_thread(lister);
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) workers.emplace_back(worker, t);
  for (auto& w : workers) w.join();
  done = true;
  list_thread.join();
  EXPECT_EQ(wrong.load(), 0);

  std::set<std::string> want;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kPerThread; ++i) want.insert("t" + std::to_string(t) + "-" + std::to_string(i));
  }
  auto [devices, e1] = ctx->ListDevices();
  EXPECT_FALSE(e1);
  EXPECT_EQ(SetOf(devices, [](const entities::IDevice& d) { return entities::HeadOf(d)->Id; }),
            want);
  auto [events, e2] = ctx->ListEvents();
  EXPECT_FALSE(e2);
  EXPECT_EQ(events.size(), want.size());
  EXPECT_EQ(SetOf(events, [](const entities::Event& e) { return e.Id; }), want);
}

}  // namespace
}  // namespace stores_a_test
