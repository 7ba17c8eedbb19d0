// alarmpush run as a process against the test database.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "support/mongo_db.h"
#include "support/private_server.h"
#include "support/process.h"

namespace {

using test_support::BsonDoc;
using test_support::ProcessResult;
using test_support::RawMongo;
using test_support::RunProcess;
using test_support::ValueJson;

// Runs the alarmpush executable as a child process and judges it by its exit status, the records
// on its standard error and the documents it leaves in "pending_message". Alarms and earlier
// messages are put in through RawMongo, and LogLines splits the output for the two counting
// helpers. The fixture gives its tests a database of their own and drops it afterwards. The plain
// tests cover an unreachable host, the command line, and a private server that is stopped during a
// pass and started again.
const lib_util::Instant kStart = lib_util::Instant::FromUnixMillis(1709287200000);

struct Line {
  std::string level, message;
};

// The records of alarmpush's standard error: "<time> <LEVEL> <message>".
std::vector<Line> LogLines(const std::string& err) {
  std::vector<Line> out;
  std::istringstream in(err);
  std::string line;
  while (std::getline(in, line)) {
    // The cut is made at the first two spaces, so the message keeps its own. For "T INFO DATABASE
    // CONNECTED", a is 1 and b is 6, which gives the level "INFO" and the message "DATABASE
    // CONNECTED".
    auto a = line.find(' ');
    auto b = a == std::string::npos ? a : line.find(' ', a + 1);
    // Lines with fewer than two spaces are not records and are passed over. Without a first space
    // b copies npos from a, so no second search is made.
    if (b == std::string::npos) continue;
    out.push_back({line.substr(a + 1, b - a - 1), line.substr(b + 1)});
  }
  return out;
}

int CountLines(const ProcessResult& r, const std::string& level, const std::string& message) {
  int n = 0;
  for (const auto& l : LogLines(r.err))
    if (l.level == level && l.message == message) ++n;
  return n;
}

// An empty prefix matches each record of the level, which is how a test counts all DEBUG lines.
int CountPrefix(const ProcessResult& r, const std::string& level, const std::string& prefix) {
  int n = 0;
  for (const auto& l : LogLines(r.err))
    if (l.level == level && l.message.rfind(prefix, 0) == 0) ++n;
  return n;
}

// The alarm carries no end time. Its evt_source_id is the value that turns up as the "id" of the
// pending message, so tests look messages up by the evt given here.
BsonDoc AlarmDoc(const std::string& evt, int code) {
  BsonDoc d;
  d.Text("ackid", "").Text("name", "alarm " + evt).Int32("code", code).Time("start_time", kStart);
  d.Text("source_id", "s").Text("target_id", "u1").Text("message", "m").Text("evt_source_id", evt);
  return d;
}

class AlarmpushTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = test_support::UniqueDbName(
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { raw.DropDatabase(db); }

  // The default turns verbose on, so DEBUG records can be counted. Tests that pass an empty list
  // run without them.
  ProcessResult Run(std::vector<std::string> extra = {"-v"}) {
    std::vector<std::string> args = {"-h", "127.0.0.1", "-d", db};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunProcess(CTL_ALARMPUSH_PATH, args);
  }
  std::map<std::string, BsonDoc> Pending() {
    std::map<std::string, BsonDoc> out;
    for (auto& d : raw.Find(db, "pending_message")) {
      std::string id = ValueJson(d, "id");
      // ValueJson returns a text value with its quotes, and the substr strips them. A document
      // without "id" would yield an empty text, on which substr(1) throws. Since emplace keeps the
      // first entry, documents sharing an id appear once in the map.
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
  EXPECT_EQ(CountLines(r, "INFO", "Starting Alert Sender - putting all alarms in pending messages"), 1);
  EXPECT_EQ(CountLines(r, "INFO", "DATABASE CONNECTED"), 1);
  EXPECT_EQ(CountLines(r, "DEBUG", "Checking for all alarms..."), 1);
  EXPECT_EQ(CountLines(r, "DEBUG", "No alarms found"), 1);
  EXPECT_EQ(CountLines(r, "INFO", "Alert sender finished"), 1);
  // Nothing was inserted beforehand, so these collections come from the run itself.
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
  // The expected text has no spaces around the id or before "with": "alarm", "e2" and "with code"
  // are joined directly. The strings here must match that exactly.
  EXPECT_EQ(CountLines(r, "INFO", "Created pending message for alarme2with code102"), 1);
  EXPECT_EQ(CountPrefix(r, "INFO", "Created pending message for alarm"), 3);
  EXPECT_EQ(CountPrefix(r, "DEBUG", ""), 0);
  auto pending = Pending();
  ASSERT_EQ(pending.size(), 3u);
  for (auto& [id, doc] : pending) {
    EXPECT_EQ(test_support::Keys(doc),
              (std::vector<std::string>{"_id", "id", "type", "time_stamp"})) << id;
    EXPECT_EQ(ValueJson(doc, "type"), "\"alerts\"");
  }
  // The second run sees the same three alarms, finds the messages of the first run and creates
  // none.
  auto again = Run({});
  EXPECT_EQ(CountPrefix(again, "INFO", "Created pending message"), 0);
  EXPECT_EQ(Pending().size(), 3u);
}

TEST_F(AlarmpushTest, ExistingFlaggedAndOtherTypeMessages) {
  raw.InsertMany(db, "alerts", [] {
    std::vector<BsonDoc> v;
    // Two alarms share the id "dup", to show what happens when one pass meets the same id twice.
    for (const char* e : {"queued", "flagged", "other-type", "dup", "dup"}) v.push_back(AlarmDoc(e, 7));
    return v;
  }());
  BsonDoc old_ts;
  raw.Insert(db, "pending_message",
             BsonDoc().Text("id", "queued").Text("type", "alerts").Time("time_stamp", kStart));
  raw.Insert(db, "pending_message", BsonDoc().Text("id", "flagged").Text("type", "alerts")
                                        .Time("time_stamp", kStart).Bool("do_not_retry", true));
  raw.Insert(db, "pending_message",
             BsonDoc().Text("id", "other-type").Text("type", "events").Time("time_stamp", kStart));

  auto r = Run();
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(CountLines(r, "DEBUG", "Pending message already exists for alarmqueued- skipping"), 1);
  EXPECT_EQ(CountLines(r, "INFO", "Created pending message for alarmflaggedwith code7"), 1);
  EXPECT_EQ(CountLines(r, "INFO", "Created pending message for alarmother-typewith code7"), 1);
  // Both "dup" alarms log a creation, since neither had a message when the run began. The map
  // below still has 4 entries because it holds distinct ids: queued, flagged, other-type and dup.
  EXPECT_EQ(CountLines(r, "INFO", "Created pending message for alarmdupwith code7"), 2);

  auto pending = Pending();
  ASSERT_EQ(pending.size(), 4u);
  // AlarmDoc puts kStart in start_time, the same instant the queued message was stored with, so
  // equal texts mean that its time was not renewed.
  EXPECT_EQ(ValueJson(pending.at("queued"), "time_stamp"), ValueJson(AlarmDoc("x", 1), "start_time"))
      << "a skipped message is left as it was";
  // ValueJson gives an empty text for an absent key, so the flagged message has been replaced by
  // one without the flag.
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
    messages.back().Text("id", "f" + std::to_string(i)).Text("type", "alerts").Bool("do_not_retry", true);
  }
  raw.InsertMany(db, "alerts", alarms);
  raw.InsertMany(db, "pending_message", messages);
  auto r = Run({});
  EXPECT_EQ(r.exit_status, 0) << r.err.substr(0, 2000);
  // Each of the 12000 alarms already has a message, but just the first 10000 messages are taken
  // into account, which leaves 12000 - 10000 = 2000 alarms that look new.
  EXPECT_EQ(CountPrefix(r, "INFO", "Created pending message for alarm"), 2000);
  // Saving again replaces the message with the same id, so the count stays at 12000 plus the 5
  // flagged ones, whose ids match no alarm.
  EXPECT_EQ(raw.Count(db, "pending_message"), 12005);
}

TEST(AlarmpushProcess, UnreachableHostEndsWithStatusOne) {
  auto r = RunProcess(CTL_ALARMPUSH_PATH, {"-h", "127.0.0.79", "-d", "unused"});
  EXPECT_EQ(r.exit_status, 1);
  // This tells an exit by the program itself from one forced by the time limit of RunProcess.
  EXPECT_FALSE(r.timed_out);
  // The spaces around the word tie the match to the level field of a record.
  EXPECT_NE(r.err.find(" FATAL "), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("DATABASE CONNECTED"), std::string::npos);
  EXPECT_EQ(r.err.find("Alert sender finished"), std::string::npos);
}

TEST(AlarmpushProcess, BadOptionsAndHelp) {
  // A lone "-h" is the host option lacking its value and ends with status 2, while "-help" and
  // "--help" ask for the usage text and end with 0. The usage is expected on standard error in all
  // the cases, after the first line.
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
              std::string::npos) << r.err;
    EXPECT_NE(r.err.find("  -h string\n    \tDatabase host IP address (default \"localhost\")\n"),
              std::string::npos);
    EXPECT_NE(r.err.find("  -v\tShow verbose comments\n"), std::string::npos);
  }
}

// The server goes away in the middle of a pass of 20 000 alarms: the pass must
// end within seconds (not 2 s per remaining alarm), and a second run completes
// the queue with exactly one message per alarm.
TEST(AlarmpushProcess, ServerStoppedMidPassThenSecondRunCompletes) {
  if (auto why = test_support::PrivateServer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  // The process id keeps test runs going on at the same time apart, and the removal clears what an
  // earlier process with the same id may have left.
  auto dir = std::filesystem::temp_directory_path() /
             ("alarmpush-midpass-" + std::to_string(getpid()));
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
  // The pass runs on its own thread so that the test can stop the server meanwhile. The thread
  // writes "first", and the test reads it only after join, so no lock is needed.
  std::thread runner([&] {
    test_support::ProcessOptions options;
    // A stalled pass is cut off here and then shows up as timed_out.
    options.timeout = std::chrono::seconds(120);
    first = RunProcess(CTL_ALARMPUSH_PATH, {"-h", host, "-d", db}, options);
  });
  {
    RawMongo watcher(host);
    // Waits until 1000 messages are stored, for at most 2400 x 25 ms = 60 s, so that the stop
    // falls inside the pass with most of the 20000 alarms still to come.
    for (int i = 0; i < 2400 && watcher.Count(db, "pending_message") < 1000; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }
  server.Stop();
  runner.join();
  EXPECT_FALSE(first.timed_out) << "the pass stalled after the server went away";
  // Losing the server during the pass is not fatal: the failed saves are logged and the status is
  // 0, unlike a host that cannot be reached at the start, which gives 1.
  EXPECT_EQ(first.exit_status, 0);
  EXPECT_NE(first.err.find("Failed to save pending message for alarm"), std::string::npos);

  // The same server object starts again on the same directory, because the second run needs the
  // alarms and the messages already saved there.
  ASSERT_EQ(server.Start(), "");
  auto second = RunProcess(CTL_ALARMPUSH_PATH, {"-h", host, "-d", db});
  EXPECT_EQ(second.exit_status, 0) << second.err.substr(0, 2000);
  RawMongo raw(host);
  auto docs = raw.Find(db, "pending_message");
  // Both counts are needed: with one message missing and another doubled there would still be
  // 20000 documents, but only 19999 distinct ids.
  std::set<std::string> ids;
  for (const auto& d : docs) ids.insert(ValueJson(d, "id"));
  EXPECT_EQ(docs.size(), size_t(kAlarms));
  EXPECT_EQ(ids.size(), size_t(kAlarms));
  // The server has to be down before its data directory is deleted.
  server.Stop();
  std::filesystem::remove_all(dir);
}

}  // namespace
