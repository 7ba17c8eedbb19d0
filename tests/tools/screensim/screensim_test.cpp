// screensim as a process: keys on standard input, frames on standard output,
// the log on standard error, on a database of the test's own. The failure
// options of the stand-ins are walked to each failure page.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/error_matchers.h"
#include "support/mongo_db.h"
#include "support/process.h"

namespace screensim_test {
namespace {

namespace fs = std::filesystem;
using test_support::ProcessOptions;
using test_support::ProcessResult;
using test_support::RunProcess;
using test_support::ValueJson;

const std::string kKey = "demo-ap-key-4821";

// One frame and the step lines printed under it.
struct Frame {
  int state = -1;
  std::string name;
  std::string locale;
  std::vector<std::string> lines;  // the display lines
  std::vector<std::string> steps;  // "screen: ...", "led: ...", "run: ..."
  std::string Text() const {
    std::string t;
    for (std::size_t i = 0; i < lines.size(); ++i) t += (i ? "\n" : "") + lines[i];
    return t;
  }
};

// Parses standard output into frames; a clock step is a frame with state -1
// and no lines.
std::vector<Frame> Parse(const std::string& out) {
  std::vector<Frame> frames;
  std::istringstream in(out);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line == "+-- clock +10 min") {
      frames.push_back(Frame{});
      inside = false;
    } else if (line.rfind("+-- state ", 0) == 0) {
      Frame f;
      std::istringstream head(line.substr(10));
      std::string dashes;
      head >> f.state >> f.name >> dashes >> f.locale;
      frames.push_back(f);
      inside = true;
    } else if (line == "+--") {
      inside = false;
    } else if (inside && line.rfind("| ", 0) == 0) {
      frames.back().lines.push_back(line.substr(2));
    } else if (!inside && !frames.empty() && line.rfind("  ", 0) == 0) {
      frames.back().steps.push_back(line.substr(2));
    } else {
      ADD_FAILURE() << "unexpected output line: " << line;
    }
  }
  return frames;
}

bool Has(const std::vector<std::string>& v, const std::string& s) {
  for (const auto& x : v) {
    if (x == s) return true;
  }
  return false;
}

// The states of the frames, in order.
std::vector<int> States(const std::vector<Frame>& frames) {
  std::vector<int> out;
  for (const Frame& f : frames) out.push_back(f.state);
  return out;
}

// Keys from the initial page to the pages the failure options reach.
const std::string kToConnectionTwice = "n\nr\n";  // 0 n2 >3 <2 >3: the second shows the first check
const std::string kTo4GTest = "rrr\n";            // 0 <19 <10 <4 >18
const std::string kToAccessPoint = "nn\n\n";      // 0 n2 n5 >6 >7
const std::string kToExport = "r\n\n";            // 0 <19 >13 >21
const std::string kToImport = "r\nn\n";           // 0 <19 >13 n14 >22

class ScreensimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db =
        test_support::UniqueDbName(::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::string pattern = (fs::temp_directory_path() / "screensim-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    usb = pattern;
  }
  void TearDown() override {
    raw.DropDatabase(db);
    std::error_code ec;
    fs::remove_all(usb, ec);
  }

  ProcessResult Run(std::vector<std::string> args, const std::string& keys) {
    std::vector<std::string> all = {"-h", "127.0.0.1", "-d", db};
    all.insert(all.end(), args.begin(), args.end());
    ProcessOptions options;
    options.stdin_data = keys;
    options.cwd = usb.string();
    return RunProcess(CTL_SCREENSIM_PATH, all, options);
  }

  std::string db;
  fs::path usb;
  test_support::RawMongo raw;
};

TEST_F(ScreensimTest, WalksEveryStateOfTheMenu) {
  // 0 >1 n1 <0 | n2 >3 <2 | n5 >6 >7 <5 | n11 >12 n15 >17 <15 <12 <11 | n4 >18 <4 |
  // n10 >16 n16 >20 <16 <10 | n19 >13 >21 <13 n14 >22 <14 <13 <19 | n0 <19, and DEL as RETURN <10.
  const std::string keys =
      "\nnr"
      "n\nr"
      "n\n\nr"
      "n\nn\nrrr"
      "n\nr"
      "n\nn\nrr"
      "n\n\nrn\nrrr"
      "n"
      "r\x7f";
  ProcessResult r = Run({"--seed", "--usb", usb.string(), "--modem", "80"}, keys + "q");
  ASSERT_EQ(r.exit_status, 0) << r.err;
  std::vector<Frame> frames = Parse(r.out);

  std::vector<int> visited;
  for (const Frame& f : frames) visited.push_back(f.state);
  const std::vector<int> want = {0,  1,  1,  0,  2,  3,  2,  5,  6,  7,  5,  11, 12,
                                 15, 17, 15, 12, 11, 4,  18, 4,  10, 16, 16, 20, 16,
                                 10, 19, 13, 21, 13, 14, 22, 14, 13, 19, 0,  19, 10};
  ASSERT_EQ(visited, want) << r.out;
  std::set<int> states(visited.begin(), visited.end());
  EXPECT_EQ(states.size(), 21u);

  auto frame = [&](std::size_t i) -> const Frame& { return frames.at(i); };
  EXPECT_EQ(frame(0).name, "INITIAL_STATE");
  EXPECT_EQ(frame(0).locale, "en_GB");
  EXPECT_EQ(frame(0).Text(), "1. State of\nthe plants");
  EXPECT_EQ(frame(0).steps, (std::vector<std::string>{"screen: 1. State of~~the plants"}));
  EXPECT_EQ(frame(1).Text(), "1.1 Cold room\nId Number=1\n- Ok\n");
  EXPECT_EQ(frame(2).Text(), "1.2 Freezer\nId Number=2\n- Low level alarm\n- In recalculation\n");
  // The details show the stored record, then the check stores its result.
  EXPECT_EQ(frame(5).Text(), "2.1 \nnot connected");
  EXPECT_TRUE(Has(frame(5).steps, "run: /sbin/route")) << r.out;
  // The access point: its key on the screen, the service started by systemctl.
  EXPECT_EQ(frame(9).Text(), "Access point on\nPW:" + kKey + "\nBrowser Address:\n192.168.100.1");
  EXPECT_EQ(frame(9).steps,
            (std::vector<std::string>{"screen: Access point~~in progress",
                                      "run: systemctl start hostapd.service",
                                      "screen: access mode~~in progress.",
                                      "run: systemctl enable hostapd.service",
                                      "screen: access mode~~in progress..",
                                      "screen: Access point~~in progress..."}));
  EXPECT_EQ(frame(14).Text(), "Rebooting...");
  EXPECT_TRUE(Has(frame(14).steps, "run: reboot"));
  EXPECT_EQ(frame(19).Text(), "5.1 Status: \nlevel: strong");
  EXPECT_EQ(frame(22).Text(), "6.1 Identify\nCold room\nId Number=1?");
  EXPECT_EQ(frame(23).Text(), "6.2 Identify\nFreezer\nId Number=2?");
  // The LED page blinks the card of the unit shown last (the second: one GPIO card).
  EXPECT_EQ(frame(24).Text(), "blinking\nleds in progress...");
  EXPECT_EQ(frame(24).steps,
            (std::vector<std::string>{"screen: LEDs blink~~for one minute~~in progress...",
                                      "led: orvan/gpio/sim-gpio-2/leds {\"blink_led_2\":true}"}));
  EXPECT_EQ(frame(29).Text(), "Export done!");
  EXPECT_TRUE(fs::exists(usb / "SIM0001-controller.json"));
  EXPECT_TRUE(fs::exists(usb / "SIM0001-gauge_list.json"));
  EXPECT_FALSE(fs::exists(usb / "controller.json"));
  EXPECT_EQ(frame(32).Text(), "Import done!");

  // The key reaches the screen only.
  EXPECT_EQ(r.err.find(kKey), std::string::npos);
  EXPECT_NE(r.err.find("DATABASE CONNECTED"), std::string::npos);
}

TEST_F(ScreensimTest, TitlesInEveryLocale) {
  // Each round: the seven titles, then "l" shows the first one again at once
  // in the next locale.
  std::string keys;
  for (int i = 0; i < 9; ++i) keys += "nnnnnnnl";
  ProcessResult r = Run({"--seed", "-l", "de-DE"}, keys);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  std::vector<Frame> frames = Parse(r.out);
  ASSERT_EQ(frames.size(), 1u + 9 * 8);

  const std::vector<std::string> english = {"2. Connection\nstatus",
                                            "3. Sceen as an\naccess point",
                                            "4. Support",
                                            "5. 4G test",
                                            "6. Modules\nidentification",
                                            "7. Import/Export\nUSB",
                                            "1. State of\nthe plants"};
  const std::vector<std::pair<std::string, std::vector<std::string>>> locales = {
      {"de_DE",
       {"2. Status\nder Verbindung",
        "3. Bildschirm\nals Zugangspunkt",
        "4. Unterstützung",
        "5. 4G-Test",
        "6. Modules\nidentification",
        "7. Import/Export\nUSB",
        "1. Zustand\nder Pflanzen"}},
      {"en_GB", english},
      {"en_US", english},
      {"es_ES",
       {"2. Estado de\nla conexión",
        "3. La pantalla\ncomo punto\nde acceso",
        "Ayuda",
        "5. Prueba 4G",
        "6. Identificación\nde módulos",
        "7. Importar/Exportar\nUSB",
        "1. Estado de\nlas unidades"}},
      {"fr_FR",
       {"2. Etat de la\nconnexion",
        "3. Activation du\npoint d acces",
        "4. Support",
        "5. Test 4G",
        "6. Identification\ndes modules",
        "7. Import/Export\nUSB",
        "1. Etat des\ncentrales"}},
      {"hu_HU", english},
      {"it_IT", english},
      {"nl_NL", english},
      {"pl_PL", english},
  };
  EXPECT_EQ(frames[0].locale, "de_DE");
  EXPECT_EQ(frames[0].Text(), "1. Zustand\nder Pflanzen");
  for (std::size_t l = 0; l < locales.size(); ++l) {
    for (std::size_t i = 0; i < 7; ++i) {
      const Frame& f = frames[1 + l * 8 + i];
      EXPECT_EQ(f.locale, locales[l].first) << l << "/" << i;
      EXPECT_EQ(f.Text(), locales[l].second[i]) << locales[l].first << " " << i;
    }
    const auto& next = locales[(l + 1) % locales.size()];
    const Frame& redrawn = frames[1 + l * 8 + 7];
    EXPECT_EQ(redrawn.state, 0);
    EXPECT_EQ(redrawn.locale, next.first);
    EXPECT_EQ(redrawn.Text(), next.second[6]) << next.first;
  }
}

TEST_F(ScreensimTest, TheLocaleKeyShowsTheCurrentPageAgainAtOnce) {
  // 0 >1 l n1 <0 n2 >3 l <2 >3 l
  ProcessResult r = Run({"--seed", "-l", "en_US"}, "\nlnrn\nlr\nl");
  ASSERT_EQ(r.exit_status, 0) << r.err;
  std::vector<Frame> frames = Parse(r.out);
  ASSERT_EQ(States(frames), (std::vector<int>{0, 1, 1, 1, 0, 2, 3, 3, 2, 3, 3})) << r.out;

  // The unit page shows the same unit again (it advances on every display),
  // and the next one follows from there.
  EXPECT_EQ(frames[1].Text(), "1.1 Cold room\nId Number=1\n- Ok\n");
  EXPECT_EQ(frames[2].locale, "es_ES");
  EXPECT_EQ(frames[2].Text(), "1.1 Cold room\nNúmero Id=1\n- ok\n");
  EXPECT_TRUE(frames[2].steps.empty());
  EXPECT_EQ(frames[3].Text(),
            "1.2 Freezer\nNúmero Id=2\n- Alarma de\nnivel bajo\n- En recálculo\n");

  // The connection page shows the record as it was before its check; shown
  // again, it still does (the check is not seen to run again) though the
  // check has stored "connected" meanwhile.
  EXPECT_EQ(frames[6].Text(), "2.1 \nno conectado");
  EXPECT_TRUE(Has(frames[6].steps, "run: /sbin/route")) << r.out;
  EXPECT_EQ(frames[7].locale, "fr_FR");
  EXPECT_EQ(frames[7].Text(), "2.1 \nnon connecte");
  EXPECT_TRUE(frames[7].steps.empty());
  EXPECT_EQ(frames[9].Text(), "2.1\nConnecte\nethernet");
  // The stored message is the check's, in the locale of its time.
  EXPECT_EQ(frames[10].locale, "hu_HU");
  EXPECT_EQ(frames[10].Text(), "2.1\nConnecte\nethernet");

  // What the check stored: the stand-ins' addresses, connected.
  std::vector<test_support::BsonDoc> controllers = raw.Find(db, "controller");
  ASSERT_EQ(controllers.size(), 1u);
  EXPECT_EQ(ValueJson(controllers[0], "ip_address"), "\"192.168.1.50\"");
  EXPECT_EQ(ValueJson(controllers[0], "connection_status"), "true");
}

TEST_F(ScreensimTest, SameKeysSameFrames) {
  const std::string keys = "\nnnrn\nr\r\n\nrnnnn\n\r\n\r";
  ProcessResult first = Run({"--seed"}, keys);
  ProcessResult second = Run({"--seed"}, keys);
  ASSERT_EQ(first.exit_status, 0) << first.err;
  ASSERT_EQ(second.exit_status, 0) << second.err;
  EXPECT_EQ(first.out, second.out);
  // "\r\n" is one ENTER: 2 -> 3, and 3 ignores the next ENTER; the same on 16 -> 20.
  std::vector<Frame> frames = Parse(first.out);
  std::vector<int> visited;
  for (const Frame& f : frames) visited.push_back(f.state);
  EXPECT_EQ(visited, (std::vector<int>{0, 1, 1, 1, 0, 2, 3, 2, 3, 2, 5, 11, 4, 10, 16, 20}))
      << first.out;
}

TEST_F(ScreensimTest, WithoutKeyOrModem) {
  // 19 >13 >21 <13 n14 >22 | <14 <13 <19 <10 <4 >18
  ProcessResult r = Run({"--seed"},
                        "r\n\nrn\n"
                        "rrrrr\n");
  ASSERT_EQ(r.exit_status, 0) << r.err;
  std::vector<Frame> frames = Parse(r.out);
  ASSERT_EQ(frames.size(), 13u) << r.out;
  EXPECT_EQ(frames[3].state, 21);
  EXPECT_EQ(frames[3].Text(), "can't mount\nUSB key");
  EXPECT_EQ(frames[3].steps, (std::vector<std::string>{"screen: export in~~progress..."}));
  EXPECT_EQ(frames[6].state, 22);
  EXPECT_EQ(frames[6].Text(), "can't mount\nUSB key");
  EXPECT_EQ(frames[12].state, 18);
  EXPECT_EQ(frames[12].Text(), "5.1 Status:\nnot connected\nLevel: ");
  EXPECT_NE(r.err.find("no usb key mounted with message:can't mount~~USB key"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(usb));
}

TEST_F(ScreensimTest, TheClockKeyLeadsToTheScreensaver) {
  // The initial page starts the hour; six steps of ten minutes are not more
  // than an hour, the seventh is.
  ProcessResult r = Run({"--seed"},
                        "tttttt"
                        "t"
                        "q");
  ASSERT_EQ(r.exit_status, 0) << r.err;
  std::vector<Frame> frames = Parse(r.out);
  ASSERT_EQ(frames.size(), 8u) << r.out;
  EXPECT_EQ(frames[0].state, 0);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(frames[i].state, -1);
    EXPECT_TRUE(frames[i].steps.empty()) << i;
  }
  EXPECT_EQ(frames[7].state, -1);
  EXPECT_EQ(frames[7].steps, (std::vector<std::string>{"run: /usr/lib/vexmora/screensaver start"}));
  EXPECT_NE(r.err.find("done\n"), std::string::npos);
}

TEST_F(ScreensimTest, EndOfInputStopsTheStandbyTask) {
  ProcessResult r = Run({"--seed"}, "ttt");
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.out.find("screensaver"), std::string::npos);
}

TEST_F(ScreensimTest, EachFailureOfTheStandIns) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string keys;
    int state;                        // of the last frame
    std::string text;                 // of the last frame
    std::vector<std::string> steps;   // lines under it, each present
    std::vector<std::string> absent;  // lines under it, none present
  };
  const std::string usbDir = usb.string();
  const std::string nslookup = "run: /usr/bin/nslookup -retry=1 -timeout=1 broker.sim.invalid";
  // clang-format off
  const std::vector<Case> cases = {
      {"connected on eth1", {}, kToConnectionTwice, 3, "2.1\nConnected\nethernet",
       {"run: /sbin/route", nslookup}, {}},
      {"connected on wlan0", {"--uplink", "wlan0"}, kToConnectionTwice, 3, "2.1\nConnected\nwifi",
       {}, {}},
      {"connected on ppp0", {"--uplink", "ppp0", "--modem", "52"}, kToConnectionTwice, 3,
       "2.1\nConnected\n4g", {"modem: level 52, connected"}, {}},
      {"no default route", {"--uplink", "none"}, kToConnectionTwice, 3, "2.1 \nnot connected",
       {"run: /sbin/route"}, {nslookup}},
      {"routing table unreadable", {"--route-fail"}, kToConnectionTwice, 3, "2.1 \nnot connected",
       {"run: /sbin/route => exit status 1"}, {nslookup}},
      {"name check fails", {"--name-check-fail"}, kToConnectionTwice, 3, "2.1 \nnot connected",
       {nslookup + " => exit status 1"}, {}},
      {"modem at 34", {"--modem", "34"}, kTo4GTest, 18, "5.1 Status: \nlevel: Low",
       {"modem: level 34, connected"}, {}},
      {"modem at 35", {"--modem", "35"}, kTo4GTest, 18, "5.1 Status: \nlevel: Medium", {}, {}},
      {"modem at 101", {"--modem", "101"}, kTo4GTest, 18, "5.1 Status: \nlevel: ", {}, {}},
      {"PPP restart fails", {"--modem", "80", "--systemctl-fail"}, kTo4GTest, 18,
       "5.1 Status: \nlevel: strong",
       {"run: systemctl restart quectel-ppp.service => exit status 1"}, {}},
      {"export, key not mountable", {"--usb-mount-fail"}, kToExport, 21, "can't mount\nUSB key",
       {}, {}},
      {"import, key not mountable", {"--usb-mount-fail"}, kToImport, 22, "can't mount\nUSB key",
       {"screen: Import in~~progress..."}, {}},
      {"export, key full", {"--usb", usbDir, "--usb-move-fail"}, kToExport, 21,
       "mv controller.json: No space left on device",
       {"usb: mv controller.json: No space left on device"}, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--seed"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProcessResult r = Run(args, c.keys);
    ASSERT_EQ(r.exit_status, 0) << r.err;
    std::vector<Frame> frames = Parse(r.out);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().state, c.state) << r.out;
    EXPECT_EQ(frames.back().Text(), c.text) << r.out;
    for (const std::string& line : c.steps)
      EXPECT_TRUE(Has(frames.back().steps, line)) << line << "\n" << r.out;
    for (const std::string& line : c.absent)
      EXPECT_FALSE(Has(frames.back().steps, line)) << line << "\n" << r.out;
    EXPECT_TRUE(fs::is_empty(usb)) << "nothing reaches the key";
    raw.DropDatabase(db);
  }
}

// The working disk fills up while the export writes the measurements (each
// file the program writes stops at 256 blocks, its standard error being a
// pipe): the page shows that collection's failure, the other files reach the
// key, and none of that collection, nor a part of it.
TEST_F(ScreensimTest, AWorkingDiskFullMidWayMovesOnlyTheCompleteFiles) {
  std::vector<test_support::BsonDoc> measures;
  for (int i = 0; i < 6000; ++i) {
    test_support::BsonDoc d;
    d.Text("id", "m" + std::to_string(i)).Text("unit_id", "1").Text("pad", std::string(100, 'p'));
    measures.push_back(std::move(d));
  }
  raw.InsertMany(db, "output_data_unit", measures);
  ProcessOptions options;
  options.stdin_data = kToExport + "q";
  options.cwd = usb.string();
  ProcessResult r = RunProcess("/bin/sh",
                               {"-c",
                                "trap '' XFSZ; ulimit -f 256 && exec \"$0\" \"$@\"",
                                CTL_SCREENSIM_PATH,
                                "-h",
                                "127.0.0.1",
                                "-d",
                                db,
                                "--seed",
                                "--usb",
                                usb.string()},
                               options);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  std::vector<Frame> frames = Parse(r.out);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back().state, 21);
  EXPECT_EQ(frames.back().Text(), "output_data_unitexport writter") << r.out;
  EXPECT_NE(r.err.find("error writing to the output: File too large"), std::string::npos) << r.err;
  std::vector<std::string> moved;
  for (const std::string& step : frames.back().steps) {
    if (step.rfind("usb: ", 0) == 0) moved.push_back(step);
  }
  EXPECT_EQ(moved,
            (std::vector<std::string>{"usb: SIM0001-controller.json",
                                      "usb: SIM0001-equipments.json",
                                      "usb: SIM0001-devices.json",
                                      "usb: SIM0001-events.json",
                                      "usb: SIM0001-average_output_data_unit.json",
                                      "usb: SIM0001-gauge_list.json"}))
      << r.out;
  std::set<std::string> onKey;
  for (const auto& entry : fs::directory_iterator(usb)) onKey.insert(entry.path().filename());
  EXPECT_EQ(onKey.size(), 6u);
  EXPECT_FALSE(onKey.contains("SIM0001-output_data_unit.json"));
}

// A key whose file of a collection holds a line that does not parse: the
// other lines are imported, and the page shows that collection failed.
TEST_F(ScreensimTest, AnImportWithARefusedLineShowsItsCollectionFailed) {
  {
    std::ofstream f(usb / "SIM0001-events.json");
    f << "{\"id\":\"ev-1\",\"code\":1}\n{\"id\": \n{\"id\":\"ev-3\",\"code\":1}\n";
  }
  ProcessResult r = Run({"--seed", "--usb", usb.string()}, kToImport + "q");
  ASSERT_EQ(r.exit_status, 0) << r.err;
  std::vector<Frame> frames = Parse(r.out);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back().state, 22);
  EXPECT_EQ(frames.back().Text(), "import errors: events: error is\nencountered") << r.out;
  EXPECT_NE(r.err.find("line 2: refused: "), std::string::npos) << r.err;
  EXPECT_EQ(raw.Count(db, "events", test_support::BsonDoc().Text("id", "ev-3")), 1)
      << "the lines after the refused one are imported";
}

// A box that was connected loses its way out: the first run stores
// "Connected" on eth1; on the next, without a default route (or without a
// routing table), the connection page shows that record once more, and its
// check stores "Not connected" for the next visit, the addresses and the type
// as they were.
TEST_F(ScreensimTest, NoWayOutEndsAConnectedRecord) {
  ProcessResult connected = Run({"--seed"}, "n\n");
  ASSERT_EQ(connected.exit_status, 0) << connected.err;
  for (const char* fault : {"--uplink=none", "--route-fail"}) {
    SCOPED_TRACE(fault);
    ProcessResult r = Run({fault}, kToConnectionTwice);
    ASSERT_EQ(r.exit_status, 0) << r.err;
    std::vector<Frame> frames = Parse(r.out);
    ASSERT_EQ(States(frames), (std::vector<int>{0, 2, 3, 2, 3})) << r.out;
    EXPECT_EQ(frames[2].Text(), "2.1\nConnected\nethernet");
    EXPECT_EQ(frames[4].Text(), "2.1 \nnot connected") << r.out;
    EXPECT_NE(r.err.find("Connection status: not connected, "), std::string::npos) << r.err;
    std::vector<test_support::BsonDoc> controllers = raw.Find(db, "controller");
    ASSERT_EQ(controllers.size(), 1u);
    EXPECT_EQ(ValueJson(controllers[0], "connection_status"), "false");
    EXPECT_EQ(ValueJson(controllers[0], "connection_message"), "\"Not connected\"");
    EXPECT_EQ(ValueJson(controllers[0], "ip_address"), "\"192.168.1.50\"");
    EXPECT_EQ(ValueJson(controllers[0], "connection_type"), "\"ethernet\"");
    // Connected again for the next fault.
    ASSERT_EQ(Run({}, "n\n").exit_status, 0);
  }
}

// The next three need the library's handling of a failed access-point start
// and of a modem answer with its error set.

TEST_F(ScreensimTest, SystemctlFailureShowsAccessPointNotStarted) {
  ProcessResult r = Run({"--seed", "--systemctl-fail", "-l", "en_US"}, kToAccessPoint + "ll");
  ASSERT_EQ(r.exit_status, 0) << r.err;
  std::vector<Frame> frames = Parse(r.out);
  ASSERT_EQ(States(frames), (std::vector<int>{0, 2, 5, 6, 7, 7, 7})) << r.out;
  EXPECT_EQ(frames[4].Text(), "Access point\nnot started");
  // Not started, so not enabled: it is not tried again at every boot.
  EXPECT_EQ(frames[4].steps,
            (std::vector<std::string>{"screen: Access point~~in progress",
                                      "run: systemctl start hostapd.service => exit status 1",
                                      "screen: access mode~~in progress.",
                                      "screen: access mode~~in progress..",
                                      "screen: Access point~~in progress..."}))
      << r.out;
  EXPECT_EQ(frames[5].locale, "es_ES");
  EXPECT_EQ(frames[6].locale, "fr_FR");
  for (const Frame& f : {frames[5], frames[6]}) {
    EXPECT_NE(f.Text(), frames[4].Text()) << f.locale << " has its own text";
  }
  EXPECT_EQ(r.out.find(kKey), std::string::npos)
      << "no key for an access point that does not exist";
}

TEST_F(ScreensimTest, ModemErrorShowsNotConnected) {
  // The modem last answered level 80, connected; now its queries fail.
  ProcessResult r = Run({"--seed", "--modem", "80", "--modem-error"}, kTo4GTest);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  std::vector<Frame> frames = Parse(r.out);
  ASSERT_FALSE(frames.empty()) << r.out;
  ASSERT_EQ(frames.back().state, 18) << r.out;
  ASSERT_GE(frames.back().lines.size(), 2u) << r.out;
  EXPECT_EQ(frames.back().lines[0], "5.1 Status:");
  EXPECT_EQ(frames.back().lines[1], "not connected");
  EXPECT_TRUE(Has(frames.back().steps, "modem: no answer from the modem")) << r.out;
  EXPECT_EQ(r.out.find("level: strong"), std::string::npos) << r.out;
}

TEST_F(ScreensimTest, ModemErrorStoresNoStaleSignal) {
  // On the 4G uplink the check asks the failing modem; what it last answered
  // must not be stored as the SIM's identity and level.
  ProcessResult r = Run({"--seed", "--uplink", "ppp0", "--modem", "80", "--modem-error"}, "n\n");
  ASSERT_EQ(r.exit_status, 0) << r.err;
  std::vector<test_support::BsonDoc> controllers = raw.Find(db, "controller");
  ASSERT_EQ(controllers.size(), 1u);
  EXPECT_EQ(ValueJson(controllers[0], "imsi"), "\"\"");
  EXPECT_EQ(ValueJson(controllers[0], "ccid"), "\"\"");
  EXPECT_EQ(ValueJson(controllers[0], "level"), "0");
}

TEST(ScreensimOptions, HelpBadOptionsAndUnreachableHost) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string first_line;
  };
  const std::vector<Case> cases = {
      {{"--help"}, 0, "Usage of " CTL_SCREENSIM_PATH ":"},
      {{"-x"}, 2, "flag provided but not defined: -x"},
      {{"-l", "xx_YY"}, 2, "unknown locale: xx_YY"},
      {{"--modem", "128"}, 2, "modem level out of range -128..127: 128"},
      {{"--modem", "high"}, 2, "invalid value \"high\" for flag -modem: parse error"},
      {{"--usb", "/nonexistent/screensim"}, 2, "not a directory: /nonexistent/screensim"},
      {{"extra"}, 2, "unexpected argument: extra"},
      {{"--uplink", "eth9"}, 2, "unknown uplink: eth9"},
      {{"--usb-move-fail"}, 2, "-usb-move-fail needs -usb"},
      {{"--usb-mount-fail", "--usb", "/tmp"}, 2, "-usb-mount-fail and -usb exclude each other"},
  };
  for (const Case& c : cases) {
    ProcessResult r = RunProcess(CTL_SCREENSIM_PATH, c.args);
    EXPECT_EQ(r.exit_status, c.status) << c.args[0];
    EXPECT_EQ(r.out, "") << c.args[0];
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.first_line) << c.args[0];
    EXPECT_NE(r.err.find("Usage of "), std::string::npos) << c.args[0];
  }

  // Help names every failure option and every key, and warns that the pages
  // write into the database.
  ProcessResult help = RunProcess(CTL_SCREENSIM_PATH, {"--help"});
  for (const char* option : {"-modem level",
                             "-modem-error",
                             "-uplink interface",
                             "-route-fail",
                             "-name-check-fail",
                             "-systemctl-fail",
                             "-usb directory",
                             "-usb-mount-fail",
                             "-usb-move-fail"}) {
    EXPECT_NE(help.err.find("\n  " + std::string(option) + "\n"), std::string::npos)
        << option << "\n"
        << help.err;
  }
  for (const char* key :
       {"ENTER", "NEXT", "RETURN", "l next locale", "t the clock", "q or the end of input"}) {
    EXPECT_NE(help.err.find(key), std::string::npos) << key;
  }
  EXPECT_NE(help.err.find("The pages write into the database opened"), std::string::npos)
      << help.err;

  ProcessResult r = RunProcess(CTL_SCREENSIM_PATH, {"-h", "127.0.0.79", "-d", "unused"});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace screensim_test
