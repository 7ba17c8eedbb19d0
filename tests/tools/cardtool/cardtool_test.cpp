// cardtool run as a process, with scripted standard input, against card
// simulators on loopback addresses of each test's own (127.0.44.x).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/error_matchers.h"
#include "support/process.h"
#include "tools/cardtool/card_simulator.h"

namespace cardtool_test {
namespace {

namespace fs = std::filesystem;
using test_support::ProcessOptions;
using test_support::ProcessResult;
using test_support::RunProcess;
using Sim = CardSimulator;

// The separate-stream tests expect this text on standard error, once for each time the tool asks
// for a choice, including the time it meets Q or the end of the input. Expected menu counts are
// therefore the choices made plus one.
const std::string kMenu =
    "\n<********* TCP Client Menu *********>\n"
    "<                                     >\n"
    "<    C : Start calibration OKg/2Kg    >\n"
    "<        (Measure Calib Card only)    >\n"
    "<                                     >\n"
    "<    P : TCP State of the Card        >\n"
    "<        (Measure/Gpio Card)          >\n"
    "<                                     >\n"
    "<    M : MAC Address of Card          >\n"
    "<        (Measure/Gpio Card)          >\n"
    "<                                     >\n"
    "<    R : Card Reboot                  >\n"
    "<        (Measure/Gpio Card)          >\n"
    "<                                     >\n"
    "<    V : Card Soft Version            >\n"
    "<        (Measure/Gpio Card)          >\n"
    "<                                     >\n"
    "<    Q : Exit                         >\n"
    "<                                     >\n"
    "<*************************************>\n\n"
    "\nPlease input your choice (C, P, M, R, V, or Q)...\n";
const std::string kBadChoice = "Bad Choice Input...\n";
const std::string kExit = "Exit TCP Client\n";
// There is no line feed here, so whatever the tool prints next continues on the same line: at the
// end of the input the output reads "keyboard input errorExit TCP Client".
const std::string kKeyboardError = "keyboard input error";
const std::string kPingBanner = "TCP State of the Card...\n";

// The calibration dialogue's texts on standard output, step by step.
const std::string kCalStart = "Start Measure calibration OKg/2Kg...\n";
// The dialogue texts are compared byte for byte, accents in UTF-8 included, so any change of
// wording or spacing has to be made here and in the tool together.
const std::string kAskSerial = "Veuillez saisir le numéro de série de la Jaunge/Peson\n";
// Pass the serial number as the tool keeps it, with surrounding blanks gone: the answer " G123 "
// is echoed as Echo("G123").
std::string Echo(const std::string& serial) {
  return "Jauge/Peson Numéro de série: " + serial + "\n";
}
const std::string kConfirm = "Confirmer vous cette saisie (O ou N) ?\n";
const std::string kZeroPrompt =
    "Lance la calibration OKg...\n"
    "Veuillez vous assurer qu'il n'y a aucune contrainte/poids sur la jauge et validez par OK pour "
    "continuer\n";
const std::string kTwoPrompt =
    "Lance la calibration 2Kg...\n"
    "Veuillez vous assurer qu'il a un poids étalon de 2Kg sur la jauge et validez par OK pour "
    "continuer\n";
// These headings go to standard output but the values they announce go to standard error, so the
// record line shows up between them and kValidate only when both streams are merged.
const std::string kResultHeadings =
    "Valeurs saisie/mesurées (Numéro de Série ; calibrage OKg ; calibrage 2Kg): \n"
    "** Si les valeurs mesurées sont a -999.0, veuillez vérifier votre câblage de la jauge\n";
const std::string kValidate =
    "Validez vous ces mesures et numéro de série ? validez par OK pour enregistre\n";
// Expected only when the last question, kValidate, is refused. The earlier cancellation points go
// back to the menu without a message.
const std::string kRefused = "Opératon Annulée, aucun enregistrement.\n";
// Written when the calibration file is created and not repeated on later appends.
const std::string kHeader = "gauge_serial;offset_0_kg;offset_2_kg\n";

// Standard output of a dialogue that reaches the final validation.
std::string FullDialogue(const std::string& serial) {
  // The record line is left out because it belongs to standard error. Callers append what depends
  // on the outcome: "file not exist" when the file is new, or kRefused.
  return kCalStart + kAskSerial + Echo(serial) + kConfirm + kZeroPrompt + kTwoPrompt +
         kResultHeadings + kValidate;
}

std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// Scripts the two calibration commands, with `zero` answering the first and `two` the second. Any
// other command finds no entry and has its connection closed, but its bytes are still recorded, so
// a stray command shows up in Received().
std::map<std::string, Sim::Behaviour> CalibratingCard(std::string zero, std::string two) {
  return {{"#CAL0KG", Sim::Reply(std::move(zero))}, {"#CAL2KG", Sim::Reply(std::move(two))}};
}

// Gives each test a temporary directory of its own, used as the tool's working directory, so
// calibration files of different tests do not meet. Card simulators are created by the tests
// themselves, because each needs its own address and script.
class CardtoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/cardtool_test_XXXXXX";
    // A failure here leaves SetUp before dir_ is set, and GoogleTest then skips the test body.
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  // The removal is recursive because a test may leave a calibration file, or a directory in its
  // place, inside dir_.
  void TearDown() override { fs::remove_all(dir_); }

  // How to run cardtool, beyond its address and input.
  struct Run {
    // Kept as text because it is pasted into an environment assignment. It stays well below the 30
    // s limit on the whole process, so a card that does not answer ends in the tool's own time-out
    // message rather than in a killed process.
    std::string timeout_ms = "3000";  // CARDTOOL_TIMEOUT_MS
    // With two pipes the relative order of the streams is lost; one shared pipe keeps it, and the
    // whole text is then read from `out`.
    bool merge = false;               // stdout and stderr through one pipe
    std::optional<mode_t> umask;
  };
  static Run TimeLimit(std::string ms) {
    Run run;
    run.timeout_ms = std::move(ms);
    return run;
  }
  static Run Merged() {
    Run run;
    run.merge = true;
    return run;
  }
  // A umask of 0 clears no permission bits, so the mode of a created file is exactly the one the
  // tool asked for, whatever umask the test runner has.
  static Run NoUmask() {
    Run run;
    run.umask = 0;
    return run;
  }

  // The other two overloads end up here. It takes the whole argument list so that the usage and
  // option tests can pass none or several arguments.
  ProcessResult Cardtool(const std::vector<std::string>& args,
                         const std::string& input,
                         const Run& run) {
    ProcessOptions opts;
    opts.stdin_data = input;
    // The tool names its calibration file without a directory, so the working directory decides
    // where the file lands.
    opts.cwd = dir_.string();
    opts.env = {"CARDTOOL_TIMEOUT_MS=" + run.timeout_ms};
    opts.merge_output = run.merge;
    opts.umask = run.umask;
    // A backstop against a tool that hangs, far above the card time limits used in the tests.
    opts.timeout = std::chrono::milliseconds(30000);
    ProcessResult r = RunProcess(CTL_CARDTOOL_PATH, args, opts);
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function returning
    // void. The test goes on with whatever output was collected.
    EXPECT_FALSE(r.timed_out) << "cardtool hung; stdout:\n" << r.out << "\nstderr:\n" << r.err;
    return r;
  }
  ProcessResult Cardtool(const std::string& address, const std::string& input) {
    return Cardtool(std::vector<std::string>{address}, input, Run{});
  }
  ProcessResult Cardtool(const std::string& address, const std::string& input, const Run& run) {
    return Cardtool(std::vector<std::string>{address}, input, run);
  }

  fs::path CalibrationFile() const { return dir_ / "jauge_calibration.csv"; }
  // A missing file reads as an empty string, just like an empty one, so tests that require that no
  // file was made ask fs::exists instead.
  std::string ReadCalibrationFile() const {
    std::ifstream in(CalibrationFile(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  fs::path dir_;
};

TEST_F(CardtoolTest, UsageNeedsExactlyOneArgument) {
  // The usage is expected to repeat the path the tool was started with, hence the same macro that
  // RunProcess is given.
  const std::string usage = std::string("need start argument, ex : \n") + CTL_CARDTOOL_PATH +
                            " <Measure/Gpio IP Address>\n";
  // One case below and one above the single argument required. The choice "P" waits on standard
  // input, so a tool that opened its menu anyway would betray itself in the output.
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"127.0.44.1", "extra"}}) {
    ProcessResult r = Cardtool(args, "P\n", Run{});
    EXPECT_EQ(r.exit_status, 1) << args.size();
    EXPECT_EQ(r.out, usage);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(CardtoolTest, OptionsAreNeverTakenForACardAddress) {
  const std::string usage = std::string("need start argument, ex : \n") + CTL_CARDTOOL_PATH +
                            " <Measure/Gpio IP Address>\n";
  // --help: the usage, then the options (--version among them) and the exit statuses.
  const std::string help =
      usage +
      "Options:\n"
      "  -h, --help     print this help and exit\n"
      "      --version  print the version and exit\n"
      "Environment:\n"
      "  CARDTOOL_TIMEOUT_MS  milliseconds to wait for the card (default 10000)\n"
      "Exit status:\n"
      "  0  --help or --version\n"
      "  1  the choice Q, the end of the input, or not exactly one argument\n"
      "  2  an unknown option\n";
  const std::string version = "cardtool (refrigeration-controller) " CTL_PROJECT_VERSION "\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  // The cases fix the precedence: --help wins over --version even when it comes second, and both
  // are recognised after an address. Anything else starting with a dash, a lone "-" included,
  // gives status 2 with the usage on standard error, whereas a wrong argument count gives status 1
  // with the usage on standard output.
  for (const Case& c : {
           Case{{"--help"}, 0, help, ""},
           Case{{"-h"}, 0, help, ""},
           Case{{"127.0.44.1", "--help"}, 0, help, ""},
           Case{{"--version", "--help"}, 0, help, ""},
           Case{{"--version"}, 0, version, ""},
           Case{{"127.0.44.1", "--version"}, 0, version, ""},
           Case{{"-version"}, 2, "", "unknown option: -version\n" + usage},
           Case{{"-x", "127.0.44.1"}, 2, "", "unknown option: -x\n" + usage},
           Case{{"-"}, 2, "", "unknown option: -\n" + usage},
       }) {
    // front() requires every case to have at least one argument.
    SCOPED_TRACE(c.args.front());
    // "P" would open the menu and try the card if an option were taken for its address.
    ProcessResult r = Cardtool(c.args, "P\n", Run{});
    EXPECT_EQ(r.exit_status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(CardtoolTest, OnlyOneUpperCaseLetterIsAChoice) {
  Sim sim("127.0.44.2", {{"#PING", Sim::Reply("ALIVE")}});
  ASSERT_TRUE(sim.ok()) << sim.error();
  // Unknown: lower case, two letters, empty, inner blank, a letter with a NUL.
  const std::vector<std::string> bad = {
      "q", "p", "c", "m", "r", "v", "x", "PP", "", "P P", std::string("P\0", 2)};
  // Taken as "P" once surrounding white space, ASCII or Unicode, is trimmed.
  const std::vector<std::string> padded = {
      "  P  ", "\tP\r", "\xC2\xA0P\xE3\x80\x80", "\xE2\x80\x83P\v\f"};
  std::string input, want_out;
  // Input and expected output grow in step, so the position of a wrong line tells which choice was
  // misjudged. The entry with a NUL keeps it, since std::string concatenation goes by length.
  for (const auto& b : bad) {
    input += b + "\n";
    want_out += kBadChoice;
  }
  for (const auto& p : padded) {
    input += p + "\n";
    // The line feed after ALIVE comes from the tool, not from the card.
    want_out += kPingBanner + "ALIVE\n";
  }
  input += "Q\n";
  want_out += kExit;

  ProcessResult r = Cardtool("127.0.44.2", input);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.out, want_out);
  // 11 bad choices, 4 padded ones and the final Q make 16 menus.
  EXPECT_EQ(r.err, Repeat(kMenu, static_cast<int>(bad.size() + padded.size() + 1)));
  // One "#PING" for each padded choice and nothing else, so the bad choices did not reach the card
  // at all.
  EXPECT_EQ(sim.Received(), std::vector<std::string>(padded.size(), "#PING"));
}

// The simulator acts only when the bytes received equal a scripted command, and goes on recording
// after its reply. An added line end would thus change either the reply or the recorded text, and
// two commands sharing a connection would give one entry instead of two.
TEST_F(CardtoolTest, EachCommandIsExactlyItsBytesOnAConnectionOfItsOwn) {
  Sim sim("127.0.44.3",
          {{"#PING", Sim::Reply("PONG")},
           {"#MAC", Sim::Reply("00:1A:2B:3C:4D:5E")},
           {"#RBT", Sim::Reply("REBOOTING\r\n")},
           {"#VER", Sim::Reply(" v2.1 ")}});
  ASSERT_TRUE(sim.ok()) << sim.error();
  ProcessResult r = Cardtool("127.0.44.3", "P\nM\nR\nV\nQ\n");
  EXPECT_EQ(r.exit_status, 1);
  // Replies are printed exactly as received.
  EXPECT_EQ(r.out,
            kPingBanner + "PONG\n" + "MAC Address of Card...\n00:1A:2B:3C:4D:5E\n" +
                "Card Reboot...\nREBOOTING\r\n\n" + "Card Soft Version...\n v2.1 \n" + kExit);
  // Four commands and Q.
  EXPECT_EQ(r.err, Repeat(kMenu, 5));
  EXPECT_EQ(sim.Received(), (std::vector<std::string>{"#PING", "#MAC", "#RBT", "#VER"}));
}

TEST_F(CardtoolTest, UnreachableCardGivesBothFailureLinesAndAnEmptyReply) {
  // Nothing listens on 127.0.44.4:4444: the connection is refused.
  ProcessResult r = Cardtool("127.0.44.4", "P\nQ\n");
  EXPECT_EQ(r.exit_status, 1);
  // A failed exchange still prints its reply, which is empty, so only the line feed follows the
  // banner.
  EXPECT_EQ(r.out, kPingBanner + "\n" + kExit);
  // The same reason is expected twice, once from the step that failed and once from the caller
  // that reports the exchange as a whole.
  const std::string x = "dial tcp 127.0.44.4:4444: Connection refused";
  EXPECT_EQ(r.err,
            kMenu + "Dial TCP failed: " + x + "\n" + "sendToCard failed: " + x + "\n" + kMenu);
}

TEST_F(CardtoolTest, ReplyIsWhatOneReadDeliversAtMost128Bytes) {
  // Two different letters make the cut visible: the first 128 bytes are 100 times 'a' and 28 times
  // 'b'.
  const std::string long_reply = std::string(100, 'a') + std::string(100, 'b');
  struct Case {
    const char* name;
    Sim::Behaviour card;
    std::string printed;
  } cases[] = {
      {"closes without answering", Sim::Close(), ""},
      {"200-byte reply", Sim::Reply(long_reply), long_reply.substr(0, 128)},
      {"128-byte reply", Sim::Reply(long_reply.substr(0, 128)), long_reply.substr(0, 128)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round binds the same address again. This works because the previous simulator is
    // destroyed at the end of its round, closing its listening socket, and because Listen sets
    // SO_REUSEADDR.
    Sim sim("127.0.44.5", {{"#PING", c.card}});
    ASSERT_TRUE(sim.ok()) << sim.error();
    ProcessResult r = Cardtool("127.0.44.5", "P\nQ\n");
    EXPECT_EQ(r.out, kPingBanner + c.printed + "\n" + kExit);
    // A card that closes without a word counts as an empty reply, not as an error, unlike a
    // refused connection or a time-out.
    EXPECT_EQ(r.err, kMenu + kMenu);  // no failure line
    EXPECT_EQ(sim.Received(), std::vector<std::string>{"#PING"});
  }
}

TEST_F(CardtoolTest, SilentCardFailsAfterTheTimeLimit) {
  // The silent card keeps the connection open and goes on reading until the client gives up, so it
  // is the tool's limit of 200 ms that ends the wait.
  Sim sim("127.0.44.7", {{"#VER", Sim::Silent()}});
  ASSERT_TRUE(sim.ok()) << sim.error();
  ProcessResult r = Cardtool("127.0.44.7", "V\nQ\n", TimeLimit("200"));
  EXPECT_EQ(r.out, "Card Soft Version...\n\n" + kExit);
  const std::string x = "read tcp 127.0.44.7:4444: timed out after 200ms";
  EXPECT_EQ(r.err,
            kMenu + "TCP Read data failed: " + x + "\n" + "sendToCard failed: " + x + "\n" + kMenu);
  // The command had reached the card before the wait began: it is the read that timed out, not the
  // connect.
  EXPECT_EQ(sim.Received(), std::vector<std::string>{"#VER"});
}

TEST_F(CardtoolTest, ConnectThatNeverCompletesFailsAfterTheTimeLimit) {
  // Its accept queue is already taken by the filler connection, so the time limit strikes during
  // the connect, and the message says "dial" where the silent card's says "read".
  FullBacklogListener listener("127.0.44.8");
  ASSERT_TRUE(listener.ok()) << listener.error();
  ProcessResult r = Cardtool("127.0.44.8", "M\nQ\n", TimeLimit("200"));
  EXPECT_EQ(r.out, "MAC Address of Card...\n\n" + kExit);
  const std::string x = "dial tcp 127.0.44.8:4444: timed out after 200ms";
  EXPECT_EQ(r.err,
            kMenu + "Dial TCP failed: " + x + "\n" + "sendToCard failed: " + x + "\n" + kMenu);
}

TEST_F(CardtoolTest, AddressThatDoesNotSplitFailsToResolveWithoutLookup) {
  // ":4444" is appended whatever the argument holds; IPv6 needs brackets.
  struct Case {
    std::string address, why;
  } cases[] = {
      {"127.0.44.9:4444", "address 127.0.44.9:4444:4444: too many colons in address"},
      {"::1", "address ::1:4444: too many colons in address"},
      {"[::1]:4444", "address [::1]:4444:4444: too many colons in address"},
      {"[::1", "address [::1:4444: missing ']' in address"},
      {"card]", "address card]:4444: unexpected ']' in address"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    ProcessResult r = Cardtool(c.address, "R\nQ\n");
    EXPECT_EQ(r.out, "Card Reboot...\n\n" + kExit);
    // The first line names the step that failed: resolving here, dialling or reading in the tests
    // above. The second line keeps one form for all three.
    EXPECT_EQ(r.err,
              kMenu + "ResolveTCPAddr failed: " + c.why + "\n" + "sendToCard failed: " + c.why +
                  "\n" + kMenu);
  }
}

TEST_F(CardtoolTest, CalibrationCreatesTheFileThenAppendsToIt) {
  {
    // The block destroys this simulator before the second one binds the same address, while the
    // calibration file stays for the second run to append to.
    Sim sim("127.0.44.10", CalibratingCard("12.5", "1034.0"));
    ASSERT_TRUE(sim.ok()) << sim.error();
    // Answers may carry blanks around them.
    ProcessResult r = Cardtool("127.0.44.10", "C\n G123 \nO\n OK\nOK \n\tOK\nQ\n", NoUmask());
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, FullDialogue("G123") + "file not exist\n" + kExit);
    // The record is shown before the final validation and appears again once it has been saved.
    EXPECT_EQ(r.err,
              kMenu + "G123;12.5;1034.0\n" + "Ajout Fichier OK:  G123;12.5;1034.0\n" + kMenu);
    // Each load is measured over a connection of its own, the empty gauge first.
    EXPECT_EQ(sim.Received(), (std::vector<std::string>{"#CAL0KG", "#CAL2KG"}));
    EXPECT_EQ(ReadCalibrationFile(), kHeader + "G123;12.5;1034.0\n");
    // Mode 0644 exactly. The mask restricts the comparison to the read, write and execute bits.
    EXPECT_EQ(fs::status(CalibrationFile()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
  }
  {
    Sim sim("127.0.44.10", CalibratingCard("-999.0", "7"));
    ASSERT_TRUE(sim.ok()) << sim.error();
    ProcessResult r = Cardtool("127.0.44.10", "C\nG123\nO\nOK\nOK\nOK\nQ\n");
    EXPECT_EQ(r.out, FullDialogue("G123") + kExit);  // no "file not exist"
    // The value -999.0, which the headings tell the user to look out for, is saved like any other
    // once validated.
    EXPECT_EQ(r.err, kMenu + "G123;-999.0;7\n" + "Ajout Fichier OK:  G123;-999.0;7\n" + kMenu);
    // A serial number measured twice gets two lines; the older record is not replaced.
    EXPECT_EQ(ReadCalibrationFile(), kHeader + "G123;12.5;1034.0\n" + "G123;-999.0;7\n");
  }
}

TEST_F(CardtoolTest, CalibrationRecordStaysOneLine) {
  // Line ends anywhere in the replies are dropped from the record; an empty
  // serial number is accepted.
  Sim sim("127.0.44.11", CalibratingCard("12.5\r\n", "10\r34.0\n"));
  ASSERT_TRUE(sim.ok()) << sim.error();
  // The empty line after C is the serial number.
  ProcessResult r = Cardtool("127.0.44.11", "C\n\nO\nOK\nOK\nOK\nQ\n");
  EXPECT_EQ(r.out, FullDialogue("") + "file not exist\n" + kExit);
  // "10\r34.0\n" loses both its inner carriage return and its line feed and becomes 1034.0. The
  // empty serial number leaves the record starting with its semicolon.
  EXPECT_EQ(r.err, kMenu + ";12.5;1034.0\n" + "Ajout Fichier OK:  ;12.5;1034.0\n" + kMenu);
  EXPECT_EQ(ReadCalibrationFile(), kHeader + ";12.5;1034.0\n");
}

TEST_F(CardtoolTest, CalibrationWithoutAValueFromTheCardSavesNothing) {
  // clang-format off
  struct Case {
    const char* name;
    std::map<std::string, Sim::Behaviour> card;
    std::string out_after_serial;  // standard output after the serial number's echo
    std::string failure;           // lines on standard error
    // Also tells how far the dialogue got: one command means the zero-load step failed, two the 2
    // kg step.
    std::vector<std::string> sent;
  } cases[] = {
      {"zero-load reply empty", {{"#CAL0KG", Sim::Close()}}, kConfirm + kZeroPrompt,
       "Calibration failed: the card gave no value to #CAL0KG\n", {"#CAL0KG"}},
      {"2 kg reply empty", {{"#CAL0KG", Sim::Reply("1")}, {"#CAL2KG", Sim::Close()}},
       kConfirm + kZeroPrompt + kTwoPrompt,
       "Calibration failed: the card gave no value to #CAL2KG\n", {"#CAL0KG", "#CAL2KG"}},
      {"2 kg reply only a line end", CalibratingCard("1", "\r\n"),
       kConfirm + kZeroPrompt + kTwoPrompt,
       "Calibration failed: the card gave no value to #CAL2KG\n", {"#CAL0KG", "#CAL2KG"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first script has no #CAL2KG. Should the tool send it anyway, the simulator would still
    // record it and the comparison with `sent` would fail.
    Sim sim("127.0.44.12", c.card);
    ASSERT_TRUE(sim.ok()) << sim.error();
    ProcessResult r = Cardtool("127.0.44.12", "C\nS1\nO\nOK\nOK\nOK\nQ\n");
    // The menu comes back; the leftover "OK" answers are bad choices.
    std::string leftover = c.sent.size() == 1 ? kBadChoice + kBadChoice : kBadChoice;
    EXPECT_EQ(r.out, kCalStart + kAskSerial + Echo("S1") + c.out_after_serial + leftover + kExit);
    // After a zero-load failure two "OK" answers and Q are left, so three more menus; after a 2 kg
    // failure one "OK" and Q, so two.
    EXPECT_EQ(r.err, kMenu + c.failure + Repeat(kMenu, c.sent.size() == 1 ? 3 : 2));
    EXPECT_EQ(sim.Received(), c.sent);
    EXPECT_FALSE(fs::exists(CalibrationFile()));
  }
}

// Only the exact answers "O" and then "OK" let the dialogue go on. The refused answer is used up
// by the dialogue, so the Q that follows reaches the menu. For "O, OK, ok" the zero load has been
// measured but the 2 kg command is not sent.
TEST_F(CardtoolTest, EachCancellationPointSendsOnlyWhatCameBefore) {
  struct Case {
    std::string answers;  // after the serial number "S1"
    std::string out;      // standard output after the serial number's echo
    std::vector<std::string> sent;
    std::string err_record;  // the record line, when the dialogue got that far
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"o\n", kConfirm, {}, ""},
      {"Oui\n", kConfirm, {}, ""},
      {"N\n", kConfirm, {}, ""},
      {"\n", kConfirm, {}, ""},
      {"O\nok\n", kConfirm + kZeroPrompt, {}, ""},
      {"O\nOk\n", kConfirm + kZeroPrompt, {}, ""},
      {"O\nO K\n", kConfirm + kZeroPrompt, {}, ""},
      {"O\nOK\nok\n", kConfirm + kZeroPrompt + kTwoPrompt, {"#CAL0KG"}, ""},
      {"O\nOK\nOK\nNON\n",
       kConfirm + kZeroPrompt + kTwoPrompt + kResultHeadings + kValidate + kRefused,
       {"#CAL0KG", "#CAL2KG"}, "S1;0.5;2.5\n"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers);
    Sim sim("127.0.44.13", CalibratingCard("0.5", "2.5"));
    ASSERT_TRUE(sim.ok()) << sim.error();
    ProcessResult r = Cardtool("127.0.44.13", "C\nS1\n" + c.answers + "Q\n");
    EXPECT_EQ(r.out, kCalStart + kAskSerial + Echo("S1") + c.out + kExit);
    // Empty for all but the last case, because the record is printed only after both measurements.
    EXPECT_EQ(r.err, kMenu + c.err_record + kMenu);
    EXPECT_EQ(sim.Received(), c.sent);
    EXPECT_FALSE(fs::exists(CalibrationFile()));
  }
}

TEST_F(CardtoolTest, CalibrationWithUnreachableCardStopsAtTheFirstExchange) {
  ProcessResult r = Cardtool("127.0.44.14", "C\nS1\nO\nOK\nQ\n");
  // The 2 kg prompt is absent: the dialogue stops at the failed exchange and Q is read by the
  // menu.
  EXPECT_EQ(r.out, kCalStart + kAskSerial + Echo("S1") + kConfirm + kZeroPrompt + kExit);
  // Only the exchange's own failure line: "sendToCard failed: " belongs to P, M, R, V.
  EXPECT_EQ(r.err,
            kMenu + "Dial TCP failed: dial tcp 127.0.44.14:4444: Connection refused\n" + kMenu);
  EXPECT_FALSE(fs::exists(CalibrationFile()));
}

TEST_F(CardtoolTest, FileThatCannotBeAppendedToIsReported) {
  // A directory in the file's place: it exists, so no header, and opening fails.
  fs::create_directory(CalibrationFile());
  Sim sim("127.0.44.16", CalibratingCard("1", "2"));
  ASSERT_TRUE(sim.ok()) << sim.error();
  ProcessResult r = Cardtool("127.0.44.16", "C\nS1\nO\nOK\nOK\nOK\nQ\n");
  // Neither "file not exist" nor the line confirming the append is expected: the path exists, yet
  // nothing could be written.
  EXPECT_EQ(r.out, FullDialogue("S1") + kExit);
  EXPECT_EQ(r.err,
            kMenu + "S1;1;2\n" +
                "appendToFile failed: open jauge_calibration.csv: Is a directory\n" + kMenu);
}

TEST_F(CardtoolTest, EndOfInputEndsTheTool) {
  struct Case {
    std::string input, out, err;
    std::vector<std::string> sent;
  };
  const std::string ping = kPingBanner + "PONG\n";
  // What every run here finishes with: the failed read of a choice, then the normal exit with
  // status 1.
  const std::string end = kKeyboardError + kExit;
  // clang-format off
  const std::vector<Case> cases = {
      {"", end, kMenu, {}},
      {"P\n", ping + end, kMenu + kMenu, {"#PING"}},
      // A last line without its line feed is still the choice.
      {"P", kKeyboardError + ping + end, kMenu + kMenu, {"#PING"}},
      {"Bad", kKeyboardError + kBadChoice + end, kMenu + kMenu, {}},
      // End of input at the serial number ends the dialogue with the read error.
      {"C\n", kCalStart + kAskSerial + kKeyboardError + end, kMenu + kMenu, {}},
      {"C\nS1", kCalStart + kAskSerial + kKeyboardError + end, kMenu + kMenu, {}},
      // Later answers: the text read counts; an ended input gives "" and cancels.
      {"C\nS1\nO", kCalStart + kAskSerial + Echo("S1") + kConfirm + kZeroPrompt + end,
       kMenu + kMenu, {}},
      {"C\nS1\nO\nOK\nOK\n", FullDialogue("S1") + kRefused + end, kMenu + "S1;1;2\n" + kMenu,
       {"#CAL0KG", "#CAL2KG"}},
      {"C\nS1\nO\nOK\nOK\nOK", FullDialogue("S1") + "file not exist\n" + end,
       kMenu + "S1;1;2\n" + "Ajout Fichier OK:  S1;1;2\n" + kMenu, {"#CAL0KG", "#CAL2KG"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    // PrintToString quotes the input and escapes its line feeds, so the empty input and a missing
    // final line feed can be told apart in a failure report.
    SCOPED_TRACE(testing::PrintToString(c.input));
    Sim sim("127.0.44.15",
            {{"#PING", Sim::Reply("PONG")},
             {"#CAL0KG", Sim::Reply("1")},
             {"#CAL2KG", Sim::Reply("2")}});
    ASSERT_TRUE(sim.ok()) << sim.error();
    ProcessResult r = Cardtool("127.0.44.15", c.input);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(sim.Received(), c.sent);
  }
  // All cases share dir_, and only the last one validates a record. A saving case placed before it
  // would create the file first, and the last case would no longer print "file not exist".
  EXPECT_EQ(ReadCalibrationFile(), kHeader + "S1;1;2\n");
}

TEST_F(CardtoolTest, BothStreamsAppearInProgramOrder) {
  Sim sim(
      "127.0.44.17",
      {{"#PING", Sim::Reply("PONG")}, {"#CAL0KG", Sim::Reply("1")}, {"#CAL2KG", Sim::Reply("2")}});
  ASSERT_TRUE(sim.ok()) << sim.error();
  ProcessResult r = Cardtool("127.0.44.17", "P\nC\nS1\nO\nOK\nOK\nOK\nQ\n", Merged());
  // The record, from standard error, must fall between the headings and the validation prompt,
  // both from standard output. Text held back in a buffer on either stream would appear out of
  // place here.
  EXPECT_EQ(r.out,
            kMenu + kPingBanner + "PONG\n" +  //
                kMenu + kCalStart + kAskSerial + Echo("S1") + kConfirm + kZeroPrompt + kTwoPrompt +
                kResultHeadings + "S1;1;2\n" + kValidate + "file not exist\n" +
                "Ajout Fichier OK:  S1;1;2\n" +  //
                kMenu + kExit);

  // A failed exchange: banner, the two failure lines, then the empty reply.
  ProcessResult failed = Cardtool("127.0.44.18", "P\nQ\n", Merged());
  const std::string x = "dial tcp 127.0.44.18:4444: Connection refused";
  // Of the two line feeds, the first ends the second failure line and the second is the one
  // printed after the empty reply.
  EXPECT_EQ(failed.out,
            kMenu + kPingBanner + "Dial TCP failed: " + x + "\n" + "sendToCard failed: " + x +
                "\n\n" + kMenu + kExit);
}

}  // namespace
}  // namespace cardtool_test
