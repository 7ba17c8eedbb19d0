#include <gtest/gtest.h>

#include <thread>

#include "lib_util/error.h"
#include "lib_util/log/capture_sink.h"
#include "lib_util/log/format.h"
#include "lib_util/log/logger.h"
#include "lib_util/time/instant.h"

namespace lib_util::log {
namespace {

struct Pair {
  std::string Name;
  int Id;
};
std::string LogText(const Pair& p, bool plus) {
  return plus ? "{Name:" + p.Name + " Id:" + std::to_string(p.Id) + "}"
              : "{" + p.Name + " " + std::to_string(p.Id) + "}";
}

TEST(PrintRule, BlankOnlyBetweenTwoNonTextParts) {
  EXPECT_EQ(Print("Found", 3, "alarms"), "Found3alarms");
  EXPECT_EQ(Print(1, 2, "x", 3, 4.5), "1 2x3 4.5");
  EXPECT_EQ(Print("a", "b"), "ab");
  EXPECT_EQ(Print("fail:", lib_util::Error("boom")), "fail:boom");
  EXPECT_EQ(Print(lib_util::Error("a"), lib_util::Error()), "a <nil>");
  EXPECT_EQ(Print(std::string("Delete: "), std::string("id"), "t"), "Delete: idt");
  EXPECT_EQ(Print(true, false), "true false");
}

TEST(FormatRule, VerbsAndMismatches) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {Format("unit : %s", "u1"), "unit : u1"},
      {Format("%d record", int64_t{-7}), "-7 record"},
      {Format("100%% %v", 1), "100% 1"},
      {Format("%v", Pair{"a", 1}), "{a 1}"},
      {Format("%+v", Pair{"a", 1}), "{Name:a Id:1}"},
      {Format("%v", std::vector<std::string>{"a", "b", "c"}), "[a b c]"},
      {Format("%v", std::vector<int>{}), "[]"},
      {Format("%v and %v", 1), "1 and %!v(MISSING)"},
      {Format("x", 1, "y"), "x%!(EXTRA 1, y)"},
      {Format("trailing %"), "trailing %"},
      {Format("%q stays", 1), "%q stays%!(EXTRA 1)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(ValueText, NumbersAndInstants) {
  struct Case {
    double v;
    const char* want;
  } floats[] = {{0, "0"},          {1, "1"},         {12.5, "12.5"},     {-3.25, "-3.25"},
                {0.1, "0.1"},      {123456, "123456"}, {1e6, "1e+06"},   {1234567, "1.234567e+06"},
                {0.0001, "0.0001"}, {0.00001, "1e-05"}};
  for (const auto& c : floats) EXPECT_EQ(FloatText(c.v), c.want) << c.v;
  EXPECT_EQ(ValueText(uint64_t{18446744073709551615ull}), "18446744073709551615");
  EXPECT_EQ(ValueText(Instant()), "0001-01-01 00:00:00 +0000 UTC");
  EXPECT_EQ(ValueText(Instant::FromUnixMillis(1709287200123)), "2024-03-01 10:00:00.123 +0000 UTC");
}

TEST(Logger, LevelsFilterStderrButSinksSeeTrace) {
  Level saved = GetLevel();
  SetLevel(Level::Info);
  CaptureSink sink;
  Debug("hidden", 1);
  Infof("shown %d", 2);
  Trace("deep");
  auto records = sink.Records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].level, Level::Debug);
  EXPECT_EQ(records[1].message, "shown 2");
  EXPECT_TRUE(sink.Has(Level::Trace, "deep"));
  SetLevel(saved);
}

TEST(Logger, EveryThreadsRecordsReachTheSink) {
  CaptureSink sink;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 250; ++i) Trace("thread", t, "line", i);
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(sink.Records().size(), 1000u);
  EXPECT_TRUE(sink.Has(Level::Trace, "thread3line249"));
}

TEST(LoggerDeathTest, FatalExitWritesTheLineAndExitsWithOne) {
  EXPECT_EXIT(FatalExit("cannot go on"), ::testing::ExitedWithCode(1), "FATAL cannot go on");
}

}  // namespace
}  // namespace lib_util::log
