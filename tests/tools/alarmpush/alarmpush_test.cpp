// alarmpush run as a process against the test database.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "adapters/data_save/mongo/requests.h"
#include "support/error_matchers.h"
#include "support/log_lines.h"
#include "support/mongo_db.h"
#include "support/private_server.h"
#include "support/process.h"

using test_support::IsOk;

namespace alarmpush_test {
namespace {

using test_support::BsonDoc;
using test_support::ProcessResult;
using test_support::RawMongo;
using test_support::RunProcess;
using test_support::ValueJson;

const lib_util::Instant kStart = lib_util::Instant::FromUnixMillis(1709287200000);

using test_support::CountLines;
using test_support::CountPrefix;
using test_support::LogLines;

BsonDoc AlarmDoc(const std::string& evt, int code) {
  BsonDoc d;
  d.Text("ackid", "").Text("name", "alarm " + evt).Int32("code", code).Time("start_time", kStart);
  d.Text("source_id", "s").Text("target_id", "u1").Text("message", "m").Text("evt_source_id", evt);
  return d;
}

class AlarmpushTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db =
        test_support::UniqueDbName(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { raw.DropDatabase(db); }

  ProcessResult Run(std::vector<std::string> extra = {"-v"}) {
    std::vector<std::string> args = {"-h", "127.0.0.1", "-d", db};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunProcess(CTL_ALARMPUSH_PATH, args);
  }
  std::map<std::string, BsonDoc> Pending() {
    std::map<std::string, BsonDoc> out;
    for (auto& d : raw.Find(db, "pending_message")) {
      std::string id = ValueJson(d, "id");
      out.emplace(id.substr(1, id.size() - 2), std::move(d));
    }
    return out;
  }

  std::string db;
  RawMongo raw;
};

TEST_F(AlarmpushTest, NoAlarmsOnANewDatabase) {
  auto r = Run();
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(CountLines(r, "INFO", "Starting Alert Sender - putting all alarms in pending messages"),
            1);
  EXPECT_EQ(CountLines(r, "INFO", "DATABASE CONNECTED"), 1);
  EXPECT_EQ(CountLines(r, "DEBUG", "Checking for all alarms..."), 1);
  EXPECT_EQ(CountLines(r, "DEBUG", "No alarms found"), 1);
  EXPECT_EQ(CountLines(r, "INFO", "Alert sender finished"), 1);
  EXPECT_EQ(raw.CollectionNames(db).size(), 11u);
  EXPECT_TRUE(Pending().empty());
}

TEST_F(AlarmpushTest, ThreeNewAlarmsGetThreeMessagesAndDebugLinesNeedVerbose) {
  raw.InsertMany(db, "alerts", [] {
    std::vector<BsonDoc> v;
    v.push_back(AlarmDoc("e1", 101));
    v.push_back(AlarmDoc("e2", 102));
    v.push_back(AlarmDoc("e3", 103));
    return v;
  }());
  auto r = Run({});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(CountLines(r, "INFO", "Found3alarms"), 1);
  EXPECT_EQ(CountLines(r, "INFO", "Created pending message for alarme2with code102"), 1);
  EXPECT_EQ(CountPrefix(r, "INFO", "Created pending message for alarm"), 3);
  EXPECT_EQ(CountPrefix(r, "DEBUG", ""), 0);
  auto pending = Pending();
  ASSERT_EQ(pending.size(), 3u);
  for (auto& [id, doc] : pending) {
    EXPECT_EQ(test_support::Keys(doc),
              (std::vector<std::string>{"_id", "id", "type", "time_stamp"}))
        << id;
    EXPECT_EQ(ValueJson(doc, "type"), "\"alerts\"");
  }
  auto again = Run({});
  EXPECT_EQ(CountPrefix(again, "INFO", "Created pending message"), 0);
  EXPECT_EQ(Pending().size(), 3u);
}

TEST_F(AlarmpushTest, ExistingFlaggedAndOtherTypeMessages) {
  raw.InsertMany(db, "alerts", [] {
    std::vector<BsonDoc> v;
    for (const char* e : {"queued", "flagged", "other-type", "dup", "dup"})
      v.push_back(AlarmDoc(e, 7));
    return v;
  }());
  BsonDoc old_ts;
  raw.Insert(db,
             "pending_message",
             BsonDoc().Text("id", "queued").Text("type", "alerts").Time("time_stamp", kStart));
  raw.Insert(db,
             "pending_message",
             BsonDoc()
                 .Text("id", "flagged")
                 .Text("type", "alerts")
                 .Time("time_stamp", kStart)
                 .Bool("do_not_retry", true));
  raw.Insert(db,
             "pending_message",
             BsonDoc().Text("id", "other-type").Text("type", "events").Time("time_stamp", kStart));

  auto r = Run();
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(CountLines(r, "DEBUG", "Pending message already exists for alarmqueued- skipping"), 1);
  EXPECT_EQ(CountLines(r, "INFO", "Created pending message for alarmflaggedwith code7"), 1);
  EXPECT_EQ(CountLines(r, "INFO", "Created pending message for alarmother-typewith code7"), 1);
  EXPECT_EQ(CountLines(r, "INFO", "Created pending message for alarmdupwith code7"), 2);

  auto pending = Pending();
  ASSERT_EQ(pending.size(), 4u);
  EXPECT_EQ(ValueJson(pending.at("queued"), "time_stamp"),
            ValueJson(AlarmDoc("x", 1), "start_time"))
      << "a skipped message is left as it was";
  EXPECT_EQ(ValueJson(pending.at("flagged"), "do_not_retry"), "");
  EXPECT_EQ(ValueJson(pending.at("other-type"), "type"), "\"alerts\"");
  EXPECT_EQ(ValueJson(pending.at("dup"), "type"), "\"alerts\"");
}

TEST_F(AlarmpushTest, MessagesBeyondTheFirstTenThousandAreSavedAgain) {
  std::vector<BsonDoc> alarms, messages;
  for (int i = 0; i < 12000; ++i) {
    std::string id = "m" + std::to_string(i);
    alarms.push_back(AlarmDoc(id, i));
    messages.emplace_back();
    messages.back().Text("id", id).Text("type", "alerts").Time("time_stamp", kStart);
  }
  for (int i = 0; i < 5; ++i) {
    messages.emplace_back();
    messages.back()
        .Text("id", "f" + std::to_string(i))
        .Text("type", "alerts")
        .Bool("do_not_retry", true);
  }
  raw.InsertMany(db, "alerts", alarms);
  raw.InsertMany(db, "pending_message", messages);
  auto r = Run({});
  EXPECT_EQ(r.exit_status, 0) << r.err.substr(0, 2000);
  EXPECT_EQ(CountPrefix(r, "INFO", "Created pending message for alarm"), 2000);
  EXPECT_EQ(raw.Count(db, "pending_message"), 12005);
}

// The log of a pass whose saves go in groups reads line for line as a pass of
// single saves would write it, in alarm order: the store's lines for each
// message (its refusal included) come right before that alarm's own line,
// and a skipped alarm's line sits between its neighbours', across the
// boundary of a group of 1000 messages. A refused message makes the exit
// status 1.
TEST_F(AlarmpushTest, LogReadsAsAPassOfSingleSavesInAlarmOrder) {
  std::vector<std::string> keys = {"n0", "known1", "", "n3"};
  for (int i = 4; i < 1003; ++i) keys.push_back("n" + std::to_string(i));  // crosses 1000 messages
  for (const char* k : {"", "known2", "n1005", "known1", "n1007"}) keys.push_back(k);
  std::vector<BsonDoc> alarms;
  for (size_t i = 0; i < keys.size(); ++i) alarms.push_back(AlarmDoc(keys[i], int(i)));
  raw.InsertMany(db, "alerts", alarms);
  for (const char* k : {"known1", "known2"}) {
    raw.Insert(db, "pending_message", BsonDoc().Text("id", k).Text("type", "alerts"));
  }

  // What a loop of single saves writes for each alarm: level and message
  // (a trailing '*' matches any rest: the record and the request's result).
  std::vector<std::pair<std::string, std::string>> want;
  for (size_t i = 0; i < keys.size(); ++i) {
    const std::string& k = keys[i];
    if (k.rfind("known", 0) == 0) {
      want.push_back({"DEBUG", "Pending message already exists for alarm" + k + "- skipping"});
      continue;
    }
    want.push_back({"DEBUG", "Save Pending Message :*"});
    if (k.empty()) {
      want.push_back({"ERROR", "trying to save an empty pending message"});
      want.push_back({"ERROR",
                      "Failed to save pending message for alarm:"
                      "trying to save an empty pending message"});
    } else {
      want.push_back({"DEBUG", "&{*"});
      want.push_back(
          {"INFO", "Created pending message for alarm" + k + "with code" + std::to_string(i)});
    }
  }

  auto r = Run();
  EXPECT_EQ(r.exit_status, 1) << "a refused message is a failure of the pass";
  std::vector<test_support::LogLine> got;
  bool in_pass = false;
  for (const auto& l : LogLines(r.err)) {
    if (l.message == "List Pending Message (limited)") {
      in_pass = true;
      continue;
    }
    if (l.message == "Alert sender finished") break;
    if (in_pass) got.push_back(l);
  }
  ASSERT_EQ(got.size(), want.size()) << r.err.substr(0, 3000);
  for (size_t i = 0; i < want.size(); ++i) {
    const auto& [level, message] = want[i];
    bool same = message.back() == '*'
                    ? got[i].message.rfind(message.substr(0, message.size() - 1), 0) == 0
                    : got[i].message == message;
    ASSERT_TRUE(got[i].level == level && same)
        << "line " << i << ": want " << level << " " << message << "\n got " << got[i].level << " "
        << got[i].message;
  }
  EXPECT_EQ(Pending().size(), keys.size() - 2 - 1) << "every key but the empty one, once";
}

// The exit status says whether every alarm that needed a message has one.
// Errors of the start-up index creation are logged and do not count.
TEST_F(AlarmpushTest, ExitStatusSaysWhetherThePassFailed) {
  // clang-format off
  struct Case {
    std::string name;
    std::function<void(RawMongo&, const std::string& db)> seed;
    int status;
    std::optional<std::string> error;  // the run's one error line starts with it; none if unset
  } cases[] = {
      {"every alarm saved or skipped",
       [](RawMongo& raw, const std::string& db) {
         raw.Insert(db, "alerts", AlarmDoc("a1", 1));
         raw.Insert(db, "alerts", AlarmDoc("a2", 2));
         raw.Insert(db, "pending_message", BsonDoc().Text("id", "a2").Text("type", "alerts"));
       }, 0, std::nullopt},
      {"alarms do not read",
       [](RawMongo& raw, const std::string& db) {
         raw.Insert(db, "alerts", AlarmDoc("a1", 1));
         raw.Insert(db, "alerts", BsonDoc().Text("code", "not a number"));
       }, 1, "Failed to get alarms:"},
      {"pending messages do not read",
       [](RawMongo& raw, const std::string& db) {
         raw.Insert(db, "alerts", AlarmDoc("a1", 1));
         raw.Insert(db, "pending_message", BsonDoc().Int32("id", 5).Text("type", "alerts"));
       }, 1, "Failed to get existing pending messages:"},
      {"start-up index creation fails, the pass succeeds",
       [](RawMongo& raw, const std::string& db) {
         raw.Insert(db, "alerts", AlarmDoc("a1", 1));
         // The date-time index's name taken by a unique index on its keys.
         auto [pool, err] = data_save::mongo::ClientPool::Create("mongodb://127.0.0.1:27017",
                                                                 std::chrono::seconds(5));
         ASSERT_THAT(err, IsOk());
         auto entry = pool->Acquire();
         BsonDoc key, spec;
         key.Int32("date_time", 1).Int32("unit_id", 1);
         spec.Doc("key", key).Text("name", "date_time_1_unit_id_1").Bool("unique", true);
         ASSERT_THAT(data_save::mongo::CreateIndex(entry.GetCollection(db, "events"), spec),
                     IsOk());
       },
       0,
       ""},  // the server's text
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    raw.DropDatabase(db);
    c.seed(raw, db);
    auto r = Run({});
    EXPECT_EQ(r.exit_status, c.status) << r.err;
    EXPECT_EQ(CountLines(r, "INFO", "Alert sender finished"), 1);
    EXPECT_EQ(CountPrefix(r, "ERROR", ""), c.error ? 1 : 0) << r.err;
    if (c.error) {
      EXPECT_EQ(CountPrefix(r, "ERROR", *c.error), 1) << r.err;
    }
  }
}

TEST(AlarmpushProcess, UnreachableHostEndsWithStatusOne) {
  auto r = RunProcess(CTL_ALARMPUSH_PATH, {"-h", "127.0.0.79", "-d", "unused"});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_FALSE(r.timed_out);
  EXPECT_NE(r.err.find(" FATAL "), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("DATABASE CONNECTED"), std::string::npos);
  EXPECT_EQ(r.err.find("Alert sender finished"), std::string::npos);
}

TEST(AlarmpushProcess, BadOptionsAndHelp) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string first_line;
  } cases[] = {
      {{"-x"}, 2, "flag provided but not defined: -x"},
      {{"-h"}, 2, "flag needs an argument: -h"},
      {{"-v=maybe"}, 2, "invalid boolean value \"maybe\" for -v: parse error"},
      {{"-help"}, 0, "Usage of " CTL_ALARMPUSH_PATH ":"},
      {{"--help"}, 0, "Usage of " CTL_ALARMPUSH_PATH ":"},
  };
  for (const auto& c : cases) {
    auto r = RunProcess(CTL_ALARMPUSH_PATH, c.args);
    EXPECT_EQ(r.exit_status, c.status) << c.args[0];
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.first_line);
    EXPECT_NE(r.err.find("  -d string\n    \tDatabase name (default \"glacette_db\")\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("  -h string\n    \tDatabase host IP address (default \"localhost\")\n"),
              std::string::npos);
    EXPECT_NE(r.err.find("  -v\tShow verbose comments\n"), std::string::npos);
    EXPECT_NE(r.err.find("  -version\n    \tPrint the version and exit\nExit status:\n  0\t"),
              std::string::npos)
        << r.err;
  }
}

// -version prints the package's version on standard output and touches no
// database (the host given is never tried); -version=false runs as usual.
TEST(AlarmpushProcess, VersionIsPrintedWithoutAPass) {
  const std::string want = "alarmpush (refrigeration-controller) " CTL_PROJECT_VERSION "\n";
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-version"}, {"--version"}, {"-h", "127.0.0.79", "-version"}, {"-version=true"}}) {
    auto r = RunProcess(CTL_ALARMPUSH_PATH, args);
    EXPECT_EQ(r.exit_status, 0) << args.back();
    EXPECT_EQ(r.out, want);
    EXPECT_EQ(r.err, "");
  }
  auto r = RunProcess(CTL_ALARMPUSH_PATH, {"-h", "127.0.0.79", "-d", "unused", "-version=false"});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(" FATAL "), std::string::npos) << r.err;
}

// Runs alarmpush on `host` until a run completes the pass, at most three
// times, and answers the last run. Works around the test server: on disk,
// just started and beside other tests on a busy 2-core machine, it may take
// longer than alarmpush's 10 s reply budget for a group of 1000 upserts
// (a MongoDB server takes well under a second), which fails that run's
// remaining saves; the next run goes on from what is stored.
ProcessResult RunToCompletion(const std::string& host, const std::string& db) {
  test_support::ProcessOptions options;
  options.timeout = std::chrono::minutes(3);
  ProcessResult r;
  for (int run = 1; run <= 3; ++run) {
    r = RunProcess(CTL_ALARMPUSH_PATH, {"-h", host, "-d", db}, options);
    if (r.exit_status != 1 || r.err.find("socket error or timeout") == std::string::npos) break;
    std::cout << "run " << run << " of alarmpush cut short by the reply budget\n";
  }
  return r;
}

// The error and fatal lines of a run, for a failure message: how many, the
// first three and the last.
std::string Problems(const ProcessResult& r) {
  std::vector<std::string> lines;
  for (const auto& l : LogLines(r.err)) {
    if (l.level == "ERROR" || l.level == "FATAL") lines.push_back(l.level + " " + l.message);
  }
  std::ostringstream out;
  out << lines.size() << " error lines";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i < 3 || i + 1 == lines.size()) out << "\n  " << lines[i].substr(0, 300);
  }
  return out.str();
}

// The server goes away in the middle of a pass of 20 000 alarms: the pass must
// end within seconds (not 2 s per remaining alarm), and a second run completes
// the queue with exactly one message per alarm.
TEST(AlarmpushProcess, ServerStoppedMidPassThenSecondRunCompletes) {
  if (auto why = test_support::PrivateServer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  auto dir =
      std::filesystem::temp_directory_path() / ("alarmpush-midpass-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  const std::string host = "127.0.0.23";
  test_support::PrivateServer server(host, dir.string());
  ASSERT_EQ(server.Start(), "");
  const std::string db = "midpass";
  const int kAlarms = 20000;
  {
    RawMongo raw(host);
    std::vector<BsonDoc> alarms;
    for (int i = 0; i < kAlarms; ++i) alarms.push_back(AlarmDoc("a" + std::to_string(i), i));
    raw.InsertMany(db, "alerts", alarms);
  }

  ProcessResult first;
  std::thread runner([&] {
    test_support::ProcessOptions options;
    options.timeout = std::chrono::seconds(120);
    first = RunProcess(CTL_ALARMPUSH_PATH, {"-h", host, "-d", db}, options);
  });
  {
    RawMongo watcher(host);
    for (int i = 0; i < 2400 && watcher.Count(db, "pending_message") < 1000; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }
  server.Stop();
  runner.join();
  EXPECT_FALSE(first.timed_out) << "the pass stalled after the server went away";
  EXPECT_EQ(first.exit_status, 1) << "messages not saved are a failure of the pass";
  EXPECT_NE(first.err.find("Failed to save pending message for alarm"), std::string::npos);

  ASSERT_EQ(server.Start(), "");
  auto second = RunToCompletion(host, db);
  EXPECT_EQ(second.exit_status, 0) << Problems(second);
  RawMongo raw(host);
  auto docs = raw.Find(db, "pending_message");
  std::set<std::string> ids;
  for (const auto& d : docs) ids.insert(ValueJson(d, "id"));
  EXPECT_EQ(docs.size(), size_t(kAlarms));
  EXPECT_EQ(ids.size(), size_t(kAlarms));
  server.Stop();
  std::filesystem::remove_all(dir);
}

// The server stalls (frozen: its connections stay open and nothing answers,
// as when the box's storage is stuck), first before alarmpush starts: the
// connection step fails; then in the middle of a pass of 10 000 alarms: the
// pass ends while the server is still frozen, with status 1, and
// reports created only messages that the server stored; once the server
// answers again, a second run completes the queue with one message per alarm.
// The time from the stall to the exit is recorded ("stall_exit_ms"); the test
// only bounds it generously: without a bounded wait for replies the first
// request alone waits 5 minutes.
TEST(AlarmpushProcess, ServerStalledMidPassEndsThePassThenSecondRunCompletes) {
  if (auto why = test_support::PrivateServer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  auto dir =
      std::filesystem::temp_directory_path() / ("alarmpush-stall-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  const std::string host = "127.0.0.25";
  test_support::PrivateServer server(host, dir.string(), /*keep_data=*/false);
  ASSERT_EQ(server.Start(), "");
  {
    // Frozen before the start: the connection step's ping fails.
    server.Freeze();
    test_support::ProcessOptions options;
    options.timeout = std::chrono::seconds(90);
    auto r = RunProcess(CTL_ALARMPUSH_PATH, {"-h", host, "-d", "stall"}, options);
    ASSERT_EQ(server.Thaw(), "");
    EXPECT_FALSE(r.timed_out) << "the connection step waited for a frozen server";
    EXPECT_EQ(r.exit_status, 1) << r.err;
    EXPECT_NE(r.err.find(" FATAL "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("DATABASE CONNECTED"), std::string::npos) << r.err;
  }
  const std::string db = "stall";
  const int kAlarms = 10000;
  {
    RawMongo raw(host);
    std::vector<BsonDoc> alarms;
    for (int i = 0; i < kAlarms; ++i) alarms.push_back(AlarmDoc("a" + std::to_string(i), i));
    raw.InsertMany(db, "alerts", alarms);
  }

  using Clock = std::chrono::steady_clock;
  ProcessResult first;
  std::mutex mu;
  std::condition_variable cv;
  std::optional<Clock::time_point> ended;
  std::thread runner([&] {
    test_support::ProcessOptions options;
    options.timeout = std::chrono::minutes(5);
    ProcessResult r = RunProcess(CTL_ALARMPUSH_PATH, {"-h", host, "-d", db}, options);
    std::lock_guard lock(mu);
    first = std::move(r);
    ended = Clock::now();
    cv.notify_all();
  });
  {
    // Mid-pass: the first group of messages is stored.
    RawMongo watcher(host);
    for (int i = 0; i < 2400 && watcher.Count(db, "pending_message") < 1000; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }
  const Clock::time_point frozen = Clock::now();
  server.Freeze();
  bool ended_while_frozen;
  {
    std::unique_lock lock(mu);
    ended_while_frozen =
        cv.wait_for(lock, std::chrono::seconds(90), [&] { return ended.has_value(); });
  }
  const std::string thawed = server.Thaw();
  runner.join();
  ASSERT_TRUE(ended_while_frozen) << "the pass was still running 90 s after the server stalled";
  ASSERT_EQ(thawed, "");
  const auto stall_exit =
      std::chrono::duration_cast<std::chrono::milliseconds>(*ended - frozen).count();
  RecordProperty("stall_exit_ms", std::to_string(stall_exit));
  std::cout << "alarmpush ended " << stall_exit << " ms after the server stalled\n";

  EXPECT_EQ(first.exit_status, 1) << Problems(first);
  EXPECT_EQ(CountLines(first, "INFO", "Alert sender finished"), 1);
  // Each alarm is reported once, created or failed; what is reported created
  // is stored (read once the server answers again).
  const std::string kCreated = "Created pending message for alarm";
  std::set<std::string> created;
  for (const auto& l : LogLines(first.err)) {
    if (l.level == "INFO" && l.message.rfind(kCreated, 0) == 0) {
      created.insert(
          l.message.substr(kCreated.size(), l.message.find("with code") - kCreated.size()));
    }
  }
  EXPECT_EQ(
      int(created.size()) + CountPrefix(first, "ERROR", "Failed to save pending message for alarm"),
      kAlarms);
  EXPECT_LT(created.size(), size_t(kAlarms)) << "the stall failed no save";
  {
    RawMongo raw(host);
    std::set<std::string> stored;
    for (const auto& d : raw.Find(db, "pending_message")) {
      std::string id = ValueJson(d, "id");
      stored.insert(id.substr(1, id.size() - 2));
    }
    std::vector<std::string> not_stored;
    std::set_difference(created.begin(),
                        created.end(),
                        stored.begin(),
                        stored.end(),
                        std::back_inserter(not_stored));
    EXPECT_TRUE(not_stored.empty())
        << not_stored.size() << " reported created, not stored, e.g. " << not_stored.front();
  }

  auto second = RunToCompletion(host, db);
  EXPECT_EQ(second.exit_status, 0) << Problems(second);
  RawMongo raw(host);
  auto docs = raw.Find(db, "pending_message");
  std::set<std::string> ids;
  for (const auto& d : docs) ids.insert(ValueJson(d, "id"));
  EXPECT_EQ(docs.size(), size_t(kAlarms));
  EXPECT_EQ(ids.size(), size_t(kAlarms));
  server.Stop();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace alarmpush_test
