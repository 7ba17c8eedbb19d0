/*
 * Fixes what each store operation does when the database server cannot be reached. Unreachable
 * builds a context that is valid but has no server behind it, and both tests run their calls on
 * such a context. The list calls in the first test end the process, so they run as death tests.
 * The calls in the second test must return, either with the connection error itself or with the
 * answer that the operation gives in its place.
 */
#include <functional>

#include "entities/idevice.h"
#include "lib_util/error.h"
#include "store_helpers.h"
#include "support/error_matchers.h"

using test_support::IsOk;

namespace data_save_test {
namespace {

using lib_util::log::CaptureSink;
using lib_util::log::Level;

// A context whose server answers nothing: 127.0.0.1:27017 is the test server,
// so take another loopback address where nothing listens, with a short
// server-selection budget.
data_save::mongoCtx Unreachable() {
  auto [pool, err] = data_save::mongo::ClientPool::Create("mongodb://127.0.0.77:27017",
                                                          std::chrono::milliseconds(200));
  // ASSERT_THAT can only be used in a function returning void, so this check does not stop the
  // helper.
  EXPECT_THAT(err, IsOk());
  return data_save::mongoCtx("unreachable", pool);
}

// GoogleTest runs suites whose names end in DeathTest before the others.
TEST(StoresAFindsDeathTest, AFailedFindEndsTheProcess) {
  auto ctx = Unreachable();
  // The lambdas hold ctx by reference, so it is declared first and outlives them.
  std::pair<const char*, std::function<void()>> finds[] = {
      {"ListEvents",
       [&] { lib_util::IgnoreError(ctx.ListEvents(), "the process ends before it answers"); }},
      {"ListEventsBy",
       [&] {
         lib_util::IgnoreError(ctx.ListEventsBy("target_id", "u"),
                               "the process ends before it answers");
       }},
      {"ListEventsBy code",
       [&] {
         lib_util::IgnoreError(ctx.ListEventsBy("code", "103"),
                               "the process ends before it answers");
       }},
      {"GetEventsByUnit",
       [&] {
         lib_util::IgnoreError(ctx.GetEventsByUnit("u", 24, 5011),
                               "the process ends before it answers");
       }},
      {"ListAdvices",
       [&] { lib_util::IgnoreError(ctx.ListAdvices(), "the process ends before it answers"); }},
      {"ListDevices",
       [&] { lib_util::IgnoreError(ctx.ListDevices(), "the process ends before it answers"); }},
  };
  for (auto& [name, call] : finds) {
    // The call runs in a child process, so its exit with code 1 does not stop the loop. The
    // pattern is matched against what the child wrote to stderr.
    EXPECT_EXIT(call(), ::testing::ExitedWithCode(1), "FATAL .*") << name;
  }
}

// Every other operation survives the same failure and answers it.
TEST(StoresAUnreachableTest, OtherOperationsAnswerTheFailure) {
  auto ctx = Unreachable();
  CaptureSink sink;

  auto [devices, e1] = ctx.FindDevicesByFieldAndType("monitored_unit_id", "u", "gpio");
  EXPECT_TRUE(devices.empty());
  // The device searches hide the connection error behind "does not exist"; for this one the log
  // line checked next shows that something failed.
  EXPECT_EQ(e1, lib_util::ElementDoesNotExists());
  EXPECT_EQ(CountPrefix(sink,
                        Level::Error,
                        "Error in FindDevicesByFieldAndType:monitored_unit_id u type Device:gpio "),
            1);

  EXPECT_EQ(ctx.FindDeviceBy("id", "d").second, lib_util::ElementDoesNotExists());

  auto [controller, e2] = ctx.GetController();
  EXPECT_TRUE(lib_util::IsUnreachable(e2)) << e2.message();
  EXPECT_EQ(CountPrefix(sink, Level::Error, "error when counting controllers:"), 1);

  // Cleared so that the checks below see only the lines of the token read.
  sink.Clear();
  auto [tokens, e3] = ctx.GetListBlackListedTokens();
  EXPECT_THAT(e3, IsOk()) << "never an error";
  EXPECT_EQ(CountPrefix(sink, Level::Warn, "error reading black listed tokens:"), 1);
  // After a failed read the stored list is unknown, and writing an empty one could wipe it.
  EXPECT_FALSE(sink.AnyContains("Set black listed tokens")) << "nothing written back";

  // All seven calls run while the list is built, before the first check.
  for (auto err : {ctx.GetEventById("e").second,
                   ctx.FindMeasureById("m").second,
                   ctx.FindEnergyById("e").second,
                   ctx.GetLocalStorage().second,
                   ctx.SaveEvent(entities::Event{}),
                   ctx.DeleteDevice("d"),
                   ctx.UpdateDeviceId("a", "b")}) {
    EXPECT_TRUE(lib_util::IsUnreachable(err)) << err.message();
  }
  // A failed lookup is reported here as a wrong device type, so the caller cannot tell that the
  // server was unreachable.
  EXPECT_EQ(ctx.FindGpioById("g").second.message(), "The element was not of type GPIO");
}

}  // namespace
}  // namespace data_save_test
