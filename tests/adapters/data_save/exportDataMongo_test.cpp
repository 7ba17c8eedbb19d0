// The configuration export on a real server: the facility's command lines,
// the files, the record-count lines, the move onto the key and the failures.
#include "adapters/data_save/exportDataMongo.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <map>

#include "adapters/data_save/collection_transfer/exporter.h"
#include "languages/language/language.h"
#include "lib_util/log/capture_sink.h"
#include "support/error_matchers.h"
#include "transfer_fixture.h"

using test_support::IsOk;

namespace data_save_test {

using data_save::DataExport;
using data_save::ExportSingleTable;
using data_save::handleExport;
using data_save::TablesDb;
namespace {

using languages::language::T;
using lib_util::Error;
using lib_util::log::CaptureSink;
using lib_util::log::Level;
using test_support::BsonDoc;

// rfind with position 0 matches at the very start of the message, so a line that merely mentions
// mongoexport is not taken. The lines keep their log order, which the tests compare with the order
// of the collections.
std::vector<std::string> ExportCommandLines(const CaptureSink& sink) {
  std::vector<std::string> out;
  for (const auto& m : sink.Messages(Level::Debug)) {
    if (m.rfind("mongoexport ", 0) == 0) out.push_back(m);
  }
  return out;
}

BsonDoc Doc(const std::string& id) {
  BsonDoc d;
  d.Text("id", id);
  return d;
}

class ExportTest : public TransferTest {};

TEST_F(ExportTest, RunsTheSevenCollectionsInOrderThenMovesTheirFilesOnce) {
  raw.Insert(db, "controller", Doc("c"));
  // Gets one entry per move, so its size also tells how often the move ran.
  std::vector<std::vector<std::string>> present_at_move;
  // The callback runs inside ExportConfig, at the moment of the move; looking at the files after
  // the call could not show that they existed in time. The names arrive without ".json", and the
  // paths are relative to the working directory.
  system->OnExecuteMv([&](const std::vector<std::string>& names) {
    std::vector<std::string> present;
    for (const auto& n : names) {
      if (std::filesystem::is_regular_file(n + ".json")) present.push_back(n);
    }
    present_at_move.push_back(present);
    return Error();
  });
  CaptureSink sink;

  EXPECT_THAT(ctx->ExportConfig(*system), IsOk());

  std::vector<std::string> expected_lines;
  for (const auto& name : TablesDb()) {
    expected_lines.push_back("mongoexport [-c " + name + " -d " + db + " --jsonFormat=relaxed -o " +
                             name + ".json]");
  }
  EXPECT_EQ(ExportCommandLines(sink), expected_lines);
  auto calls = system->Calls();
  // The exact count rules out a second mount check or a second move, and must hold before the
  // entries are indexed.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].operation, "HasUsbAlreadyMounted");
  EXPECT_EQ(calls[1].operation, "ExecuteMv");
  EXPECT_EQ(calls[1].args, TablesDb());
  ASSERT_EQ(present_at_move.size(), 1u);
  // Just "controller" holds a document, so this also shows that empty collections get a file and
  // are moved.
  EXPECT_EQ(present_at_move[0], TablesDb()) << "every file is written before the move";
}

TEST_F(ExportTest, LogsTheCountWithTheSingularForOneRecord) {
  raw.Insert(db, "controller", Doc("c"));
  for (const char* id : {"u1", "u2"}) raw.Insert(db, "equipments", Doc(id));
  CaptureSink sink;

  // DataExport answers the failures keyed by collection name; a size of zero means that none
  // failed.
  ASSERT_FALSE(DataExport(*ctx, {"controller", "equipments", "gauge_list"}).size());

  std::vector<std::string> counts;
  for (const auto& m : sink.Messages(Level::Info)) {
    if (m.rfind("exported ", 0) == 0) counts.push_back(m);
  }
  EXPECT_EQ(
      counts,
      (std::vector<std::string>{"exported 1 record", "exported 2 records", "exported 0 records"}));
  EXPECT_EQ(Lines("equipments.json").size(), 2u);
  EXPECT_EQ(ReadFile("gauge_list.json"), "") << "an empty collection gives an empty file";
}

TEST_F(ExportTest, WritesEachDocumentWholeOnItsOwnLineInFindOrder) {
  // Both documents set their own "_id": a generated one would differ from run to run and could not
  // stand in the expected text.
  BsonDoc first;
  first.Text("_id", "a").Text("id", "x").Int64("big", 5000000000).Int32("n", 3);
  BsonDoc second;
  second.Text("_id", "b").Time("at", lib_util::Instant::FromUnixMillis(1709287200123));
  raw.Insert(db, "events", first);
  raw.Insert(db, "events", second);

  ASSERT_THAT(ExportSingleTable(*ctx, "events"), IsOk());

  // Relaxed JSON writes the 64-bit integer as a plain number and the date as ISO text in UTC:
  // 1709287200123 ms becomes 10:00:00.123 on 1 March 2024. Keys stay in stored order.
  EXPECT_EQ(ReadFile("events.json"),
            "{\"_id\":\"a\",\"id\":\"x\",\"big\":5000000000,\"n\":3}\n"
            "{\"_id\":\"b\",\"at\":{\"$date\":\"2024-03-01T10:00:00.123Z\"}}\n");
}

TEST_F(ExportTest, AnExistingFileIsOverwritten) {
  // Longer than the new content on purpose: without truncation or replacement, the remaining x's
  // would follow the new line and count as a second one.
  WriteFile("controller.json", std::string(1000, 'x'));
  raw.Insert(db, "controller", Doc("c"));

  ASSERT_THAT(ExportSingleTable(*ctx, "controller"), IsOk());

  auto lines = Lines("controller.json");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\"id\":\"c\""), std::string::npos) << lines[0];
}

TEST_F(ExportTest, AFileThatCannotBeReplacedFailsThatCollectionOnlyAndIsNotMoved) {
  // What stands in the way: an earlier file, or an earlier temporary file,
  // that cannot be removed.
  for (const char* obstacle : {"events.json", "events.json.part"}) {
    SCOPED_TRACE(obstacle);
    // A directory holding the name keeps a regular file from being put there.
    std::filesystem::create_directory(obstacle);
    // One document per collection gives the single line expected of each file below.
    for (const auto& name : TablesDb()) raw.Insert(db, name, Doc(name));
    std::vector<std::string> moved;
    system->OnExecuteMv([&](const std::vector<std::string>& names) {
      moved = names;
      return Error();
    });
    CaptureSink sink;

    Error err = ctx->ExportConfig(*system);

    // The message is the collection name directly followed by the translated text, with no
    // separator.
    EXPECT_EQ(err.message(), "events" + T("output writter"));
    EXPECT_TRUE(sink.Has(Level::Info, "error opening output stream"));
    std::vector<std::string> others;
    for (const auto& name : TablesDb()) {
      if (name == "events") continue;
      others.push_back(name);
      EXPECT_EQ(Lines(name + ".json").size(), 1u) << name;
      // Cleared for the next obstacle: a file left from this pass could satisfy the line check in
      // place of a newly written one.
      std::filesystem::remove(name + ".json");
    }
    EXPECT_EQ(moved, others) << "only the complete files are moved";
    std::filesystem::remove(obstacle);
    // Without this the second pass would insert next to the first pass's documents, and the files
    // would hold two lines instead of one.
    raw.DropDatabase(db);
  }
}

// The working disk fills up while "output_data_unit" is written: its file is
// cut short (a file-size limit here, so that it fails mid-way). Neither it,
// nor a file of an earlier export under its name, reaches the move; the
// other collections are complete when moved; no temporary file is left.
TEST_F(ExportTest, AWorkingDiskFullMidWayLeavesNoFileOfThatCollection) {
  const std::string big = "output_data_unit";
  for (const auto& name : TablesDb()) {
    if (name != big) raw.Insert(db, name, Doc(name));
  }
  std::vector<BsonDoc> measures;
  // The padding alone comes to 6000 x 100 = 600,000 bytes, far past the 65,536-byte limit set
  // below, so the write fails after part of the file is out.
  for (int i = 0; i < 6000; ++i) {
    BsonDoc d;
    d.Text("id", "m" + std::to_string(i)).Text("pad", std::string(100, 'p'));
    measures.push_back(std::move(d));
  }
  raw.InsertMany(db, big, measures);
  WriteFile(big + ".json", "{\"id\":\"from an earlier export\"}\n");
  std::map<std::string, size_t> lines_at_move;
  system->OnExecuteMv([&](const std::vector<std::string>& names) {
    // Counts lines at the time of the move, to tell a complete file from one that merely exists.
    for (const auto& n : names) lines_at_move[n] = Lines(n + ".json").size();
    return Error();
  });
  CaptureSink sink;

  // Declared outside the block so that the checks run after the limit and the signal handler are
  // back.
  Error err;
  {
    // Files stop at 64 KiB: a write past it fails (EFBIG) instead of raising SIGXFSZ.
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    struct rlimit limit = old_limit;
    // Lowers just the soft limit; the hard one stays, so the process may raise the soft limit
    // again without privileges.
    limit.rlim_cur = 64 * 1024;
    // By default SIGXFSZ ends the process, which would take the whole test run with it.
    void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    err = ctx->ExportConfig(*system);
    // The limit applies to the whole process, so it is lifted before later code writes files.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
  }

  EXPECT_EQ(err.message(), big + T("export writter"));
  EXPECT_TRUE(sink.AnyContains("error writing to the output: File too large"))
      << testing::PrintToString(sink.Messages(Level::Info));
  std::map<std::string, size_t> expected;
  for (const auto& name : TablesDb()) {
    if (name != big) expected[name] = 1;
  }
  // Equal maps prove two things: the other collections had their one line at the move, and
  // "output_data_unit" was not among the names handed over.
  EXPECT_EQ(lines_at_move, expected);
  // The earlier export's file must be gone too; left in place, it could pass for the result of
  // this run.
  EXPECT_FALSE(std::filesystem::exists(big + ".json"));
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    EXPECT_NE(entry.path().extension(), ".part") << entry.path();
  }
}

TEST_F(ExportTest, WhenEveryCollectionFailsNothingIsMoved) {
  for (const auto& name : TablesDb()) std::filesystem::create_directory(name + ".json");

  Error err = ctx->ExportConfig(*system);

  // Checks the end of the message alone, leaving open which collection it names.
  EXPECT_THAT(err.message(), testing::EndsWith(T("output writter")));
  // With no complete file left, the move is not called at all, rather than called with an empty
  // list.
  EXPECT_TRUE(system->CallsOf("ExecuteMv").empty());
}

TEST_F(ExportTest, AFailingMoveAnswersItsErrorAndDropsTheExportFailures) {
  // Makes one collection fail while the others succeed, so there is still something to move and
  // both kinds of error arise in one run.
  std::filesystem::create_directory("events.json");
  system->SetMvError(Error("mv: no space left on device"));

  EXPECT_EQ(ctx->ExportConfig(*system).message(), "mv: no space left on device");
}

TEST_F(ExportTest, WithoutAKeyNothingRunsAndNoErrorIsAnswered) {
  // The text given for the missing key does not come back as an error: ExportConfig answers
  // success and skips both export and move.
  system->SetMounted(false, "No USB key");
  raw.Insert(db, "controller", Doc("c"));
  CaptureSink sink;

  EXPECT_THAT(ctx->ExportConfig(*system), IsOk());

  EXPECT_TRUE(ExportCommandLines(sink).empty());
  EXPECT_TRUE(system->CallsOf("ExecuteMv").empty());
  EXPECT_TRUE(std::filesystem::is_empty(dir + "/key"));
  EXPECT_FALSE(std::filesystem::exists("controller.json"));
}

TEST_F(ExportTest, ANameThatIsNoFileNamePartIsRefusedBeforeAnythingRuns) {
  // The length 3 is needed for the last name: built from the literal alone, the string would end
  // at the NUL and become the valid name "a".
  for (const std::string& name :
       {std::string(), std::string("../x"), std::string("a/b"), std::string("a\0b", 3)}) {
    CaptureSink sink;
    auto failures = DataExport(*ctx, {name, "gauge_list"});
    ASSERT_EQ(failures.size(), 1u) << name;
    // An Error converts to true when it is set, so this demands a real failure under the refused
    // name.
    EXPECT_TRUE(failures.at(name)) << name;
    auto lines = ExportCommandLines(sink);
    ASSERT_EQ(lines.size(), 1u) << "only gauge_list runs";
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/x.json"));
}

TEST_F(ExportTest, CommandLinesTheFacilityDoesNotKnowFailParsing) {
  // In order: an unknown option, no output file, a JSON format other than relaxed, a stray
  // argument, "-o" without its value, and no collection.
  const std::vector<std::vector<std::string>> bad = {
      {"-c", "controller", "-d", db, "--bogus", "-o", "c.json"},
      {"-c", "controller", "-d", db},
      {"-c", "controller", "-d", db, "--jsonFormat=canonical", "-o", "c.json"},
      {"-c", "controller", "-d", db, "-o", "c.json", "extra"},
      {"-c", "controller", "-d", db, "-o"},
      {"-d", db, "-o", "c.json"},
  };
  for (const auto& args : bad) {
    CaptureSink sink;
    EXPECT_EQ(handleExport(args).message(), T("export parse mongo error"));
    EXPECT_EQ(sink.Messages(Level::Info),
              (std::vector<std::string>{"error parsing command line options",
                                        "try 'mongoexport --help' for more information"}));
  }
  // Several of the refused lines name c.json, so its absence shows that parsing fails before the
  // output is opened.
  EXPECT_FALSE(std::filesystem::exists("c.json"));
}

TEST_F(ExportTest, TheOptionsMayComeInTheirOtherForms) {
  raw.Insert(db, "controller", Doc("c"));
  // Covers a long option joined by "=", a long option with a separate value, and a short option
  // with its value attached. Leaving out --jsonFormat is accepted.
  ASSERT_THAT(handleExport({"--collection=controller", "--db", db, "-oc.json"}), IsOk());
  EXPECT_EQ(Lines("c.json").size(), 1u);
}

}  // namespace
}  // namespace data_save_test
