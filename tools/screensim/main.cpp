// screensim: walks the second screen's menu without the box. The real state
// table and pages run on a real database, which they write into; every
// service and platform program around them is a stand-in (stand_ins.h),
// so nothing is rebooted, no service is touched and nothing is sent anywhere.
// Options make the stand-ins fail, so that the failure pages can be walked.
//
//   screensim [-h host] [-d db] [-l locale] [--seed] [--usb DIR] [--modem LEVEL]
//             [--modem-error] [--uplink IFACE] [--route-fail] [--name-check-fail]
//             [--systemctl-fail] [--usb-mount-fail] [--usb-move-fail]
//
// Standard output carries only the screen: a frame per page shown, and under
// it what the step wrote to the display, sent to the cards or would have run.
// Standard error carries the log. Exit status: 0 at "q" or the end of input,
// 1 when the database cannot be reached, 2 for bad options.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "adapters/data_save/init_database.h"
#include "adapters/second_screen/second_screen.h"
#include "adapters/second_screen/standby.h"
#include "demo_installation.h"
#include "entities/controller.h"
#include "frame.h"
#include "languages/language/language.h"
#include "languages/translations/catalog.h"
#include "lib_util/flags/flag_set.h"
#include "lib_util/log/logger.h"
#include "lib_util/settings.h"
#include "lib_util/time/instant.h"
#include "lib_util/time/manual_clock.h"
#include "stand_ins.h"

namespace {

namespace fs = std::filesystem;
namespace lg = lib_util::log;
namespace ss = second_screen;
using languages::language::localizer;

// --- The terminal ---

struct termios g_saved_termios;
volatile sig_atomic_t g_raw = 0;
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_previous[NSIG];  // the handlers ours replaced
char g_work_dir[4096] = "";         // the export's working directory, removed when empty

void restoreTerminal() {
  if (g_raw) {
    tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_termios);
    g_raw = 0;
  }
}

// Puts the terminal back, then lets the signal do what it did before: the
// handler it had (the export's signal watcher ends the process with status
// 1), or its default action.
extern "C" void onSignal(int sig) {
  restoreTerminal();
  if (g_work_dir[0] != '\0') rmdir(g_work_dir);
  const struct sigaction& prev = g_previous[sig];
  if (!(prev.sa_flags & SA_SIGINFO) && prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN) {
    prev.sa_handler(sig);
    return;
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

// Installs onSignal in front of whatever handles the end signals now; the
// export and import install handlers of their own, so this runs again after
// every step. Ignored signals stay ignored.
void guardTerminal() {
  for (int sig : kEndSignals) {
    struct sigaction current {};
    sigaction(sig, nullptr, &current);
    if (!(current.sa_flags & SA_SIGINFO) &&
        (current.sa_handler == onSignal || current.sa_handler == SIG_IGN))
      continue;
    g_previous[sig] = current;
    struct sigaction ours {};
    ours.sa_handler = onSignal;
    sigemptyset(&ours.sa_mask);
    sigaction(sig, &ours, nullptr);
  }
}

// Keys one by one, without echo; signals still end the program.
void enterRawMode() {
  if (tcgetattr(STDIN_FILENO, &g_saved_termios) != 0) return;
  struct termios raw = g_saved_termios;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  guardTerminal();
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) g_raw = 1;
  std::atexit(restoreTerminal);
}

// --- Output ---

void write(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// The frame of a step that showed a page (nothing for one that led nowhere),
// then the step's lines.
void writeStep(screensim::StepLog& steps, const ss::StepResult& step) {
  std::string out;
  if (step.shown) out += screensim::Frame(step.state, localizer.ID(), step.text);
  for (const std::string& line : steps.Take()) out += "  " + line + "\n";
  write(out);
}

// A clock step: its header, then what the standby task did meanwhile.
void writeClockStep(screensim::StepLog& steps) {
  std::string out = "+-- clock +10 min\n";
  for (const std::string& line : steps.Take()) out += "  " + line + "\n";
  write(out);
}

// The catalogue's tag for `tag` ("fr-FR" -> "fr_FR"), or nothing.
std::optional<std::string> catalogueTag(const std::string& tag) {
  const auto& catalog = languages::translations::DefaultCatalog();
  const std::string wanted = languages::translations::NormalizeTag(tag);
  for (const std::string& t : catalog.Tags()) {
    if (languages::translations::NormalizeTag(t) == wanted) return t;
  }
  return std::nullopt;
}

std::string nextLocale(const std::string& current) {
  std::vector<std::string> tags = languages::translations::DefaultCatalog().Tags();
  auto it = std::find(tags.begin(), tags.end(), current);
  if (it == tags.end() || ++it == tags.end()) return tags.front();
  return *it;
}

// What --help adds to the options: the keys, and where the pages write.
constexpr const char* kHelpTrailer =
    "\n"
    "Keys: Enter or newline ENTER; n, right or down arrow NEXT; r, Backspace, DEL,\n"
    "left or up arrow RETURN; l next locale, the current page shown again in it at\n"
    "once; t the clock 10 minutes on; q or the end of input quits.\n"
    "\n"
    "The pages write into the database opened (-h, -d): the connection page stores\n"
    "the stand-ins' addresses and its check's result in the controller record, the\n"
    "import writes the collections, -seed replaces the demo documents. Give it a\n"
    "database of its own, never a box's.\n";

std::string usage(const lib_util::flags::FlagSet& flags) { return flags.Usage() + kHelpTrailer; }

int usageError(const lib_util::flags::FlagSet& flags, const std::string& line) {
  std::cerr << line << "\n" << usage(flags);
  return 2;
}

// How the page on the screen was reached, so that it can be shown again: the
// action, the unit indexes it started from, and for the connection page the
// controller record its check read (the check stores a new one).
struct PageInputs {
  ss::ButtonAction action = ss::ENTER;
  int unitNumber = 0;
  entities::Unit currentUnit;
  std::optional<entities::ControllerConfig> controller;
};

// The state `action` leads to from the current one, or NO_OP_STATE.
ss::StateValue target(const ss::SecondScreenCtx& screen, ss::ButtonAction action) {
  auto entry = ss::states.find(screen.latestState);
  if (entry == ss::states.end()) return ss::INITIAL_STATE;
  const ss::State& s = entry->second;
  return action == ss::ENTER ? s.Enter : action == ss::NEXT ? s.Next : s.Prev;
}

PageInputs inputsOf(const ss::SecondScreenCtx& screen, ss::ButtonAction action, ss::StateValue to) {
  PageInputs in{action, screen.UnitNumber, screen.CurrentUnit, std::nullopt};
  if (to == ss::CONNECTION_DETAILS) {
    auto [controller, err] = screen.Gpersistence->GetController();
    if (!err) in.controller = controller;
  }
  return in;
}

// Runs the current page again from the same inputs, so that it shows what it
// showed in the current locale. The stand-ins answer as they did, the clock
// stands still, the connection check reads the record it read then and so
// stores the same result; what the page asks of the stand-ins was printed on
// its key and is dropped. (An export or import runs again, onto the same
// files and documents. The initial page shown again after the screensaver
// starts a new hour, as it does on any key.)
ss::StepResult redraw(ss::SecondScreenCtx& screen,
                      const PageInputs& in,
                      lib_util::clock::ManualClock& clock,
                      screensim::StepLog& steps) {
  screen.UnitNumber = in.unitNumber;
  screen.CurrentUnit = in.currentUnit;
  if (in.controller) {
    if (lib_util::Error err = screen.Gpersistence->SaveController(*in.controller)) {
      lg::Error("controller record not put back for the redraw: ", err.message());
    }
  }
  clock.HoldDriverSleeps(true);
  std::string text = ss::states.at(screen.latestState).Display(screen, in.action);
  clock.HoldDriverSleeps(false);
  clock.Settle(ss::StandByTasksRunning);
  steps.Take();
  screen.lastMessage = text;
  return ss::StepResult{true, screen.latestState, text};
}

}  // namespace

int main(int argc, char** argv) {
  lib_util::flags::FlagSet flags(argc > 0 ? argv[0] : "screensim");
  const std::string* host = flags.String("h", "127.0.0.1", "Database host IP address");
  const std::string* database =
      flags.String("d", "screensim", "Database name; the pages write into it (see below)");
  const std::string* locale =
      flags.String("l", "en_GB", "Locale of the screen texts (fr_FR or fr-FR)");
  const bool* seed =
      flags.Bool("seed", false, "Write the demo installation (units, cards, controller) first");
  const std::string* usb =
      flags.String("usb", "", "A USB key is present, mounted on this `directory`");
  const std::int64_t* modem =
      flags.Int("modem", 0, "A 4G modem is connected, with this signal `level` (-128..127)");
  // The failures of the stand-ins.
  const bool* modemError =
      flags.Bool("modem-error",
                 false,
                 "A 4G modem is present but its queries fail; its status keeps its last answer\n"
                 "(connected at the -modem level; without -modem, none) with the error set");
  const std::string* uplink =
      flags.String("uplink",
                   "eth1",
                   "The `interface` of the default route: eth1, wlan0, ppp0 (4G), or none (no\n"
                   "default route: no network)");
  const bool* routeFail =
      flags.Bool("route-fail",
                 false,
                 "The routing table cannot be read (/sbin/route ends with status 1): no network");
  const bool* nameCheckFail = flags.Bool(
      "name-check-fail", false, "The server's name does not resolve (nslookup ends with status 1)");
  const bool* systemctlFail = flags.Bool(
      "systemctl-fail", false, "Every systemctl run ends with status 1 (a masked or missing unit)");
  const bool* usbMountFail = flags.Bool(
      "usb-mount-fail", false, "A USB key is plugged in but cannot be mounted (not with -usb)");
  const bool* usbMoveFail = flags.Bool(
      "usb-move-fail", false, "The key of -usb is full: moving the export's files onto it fails");
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  lib_util::flags::ParseResult parsed = flags.Parse(args);
  if (parsed.help()) {
    std::cerr << usage(flags);
    return 0;
  }
  if (!parsed.parsed()) return usageError(flags, parsed.error.message());
  if (!parsed.args.empty()) return usageError(flags, "unexpected argument: " + parsed.args.front());
  std::optional<std::string> tag = catalogueTag(*locale);
  if (!tag) return usageError(flags, "unknown locale: " + *locale);
  if (flags.WasSet("modem") && (*modem < -128 || *modem > 127)) {
    return usageError(flags, "modem level out of range -128..127: " + std::to_string(*modem));
  }
  if (!screensim::IsUplink(*uplink)) return usageError(flags, "unknown uplink: " + *uplink);
  if (*usbMountFail && flags.WasSet("usb"))
    return usageError(flags, "-usb-mount-fail and -usb exclude each other");
  if (*usbMoveFail && !flags.WasSet("usb")) return usageError(flags, "-usb-move-fail needs -usb");
  screensim::UsbKey key;
  if (*usbMountFail) key.state = screensim::UsbKey::State::kUnmountable;
  if (flags.WasSet("usb")) {
    std::error_code ec;
    fs::path dir = fs::absolute(*usb, ec);
    if (ec || !fs::is_directory(dir, ec)) return usageError(flags, "not a directory: " + *usb);
    key.state = screensim::UsbKey::State::kMounted;
    key.dir = dir.string();
    key.moveFails = *usbMoveFail;
  }
  screensim::Faults faults;
  faults.uplink = *uplink;
  faults.routeFails = *routeFail;
  faults.nameCheckFails = *nameCheckFail;
  faults.systemctlFails = *systemctlFail;

  // Every platform program, the network and the clock are stand-ins from here on.
  auto steps = std::make_shared<screensim::StepLog>();
  screensim::StandInPrograms programs(steps, faults);
  screensim::StandInNetwork network;
  lib_util::clock::ManualClock clock(lib_util::Instant::From(std::chrono::system_clock::now()));
  lib_util::settings().interfaces_path = "/dev/null";
  localizer.Set(*tag);

  std::shared_ptr<apis::GlobalPersistence> persistence =
      data_save::InitDatabaseMongo(*host, *database);
  if (*seed) {
    if (lib_util::Error err = screensim::WriteDemoInstallation(*persistence)) {
      lg::Error("demo installation not written: ", err.message());
      return 1;
    }
    lg::Info("demo installation written to ", *database);
  }

  // The export writes its files into the working directory before the move
  // onto the key: a private one, so nothing is left beside the user's files.
  std::optional<fs::path> workDir;
  if (key.state == screensim::UsbKey::State::kMounted) {
    std::string pattern = (fs::temp_directory_path() / "screensim-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      lg::Error("cannot create a working directory: ", std::generic_category().message(errno));
      return 1;
    }
    workDir = pattern;
    if (pattern.size() < sizeof g_work_dir)
      std::copy(pattern.c_str(), pattern.c_str() + pattern.size() + 1, g_work_dir);
    fs::current_path(*workDir);
    lib_util::settings().usb_import_dir = key.dir + "/";
  }

  ss::SecondScreenCtx screen;
  screen.Gpersistence = persistence;
  screen.GremotePublisher = screensim::StandInPublisher(steps);
  screen.systPers = screensim::StandInSystem(steps, key, persistence);
  if (flags.WasSet("modem") || *modemError) {
    std::optional<std::int8_t> lastLevel;
    if (flags.WasSet("modem")) lastLevel = static_cast<std::int8_t>(*modem);
    screen.Modem = screensim::StandInModem(steps, lastLevel, *modemError);
  }
  // The frame is the screen: the page's text is printed, not run.
  screen.displayFunc = [](const std::string&) { return lib_util::Error(); };

  const bool terminal = isatty(STDIN_FILENO) == 1;
  if (terminal) enterRawMode();
  screensim::KeyDecoder keys(terminal);

  PageInputs shownFrom = inputsOf(screen, ss::ENTER, ss::INITIAL_STATE);
  screen.InitialState();
  clock.Settle(ss::StandByTasksRunning);
  ss::StepResult first{true, screen.latestState, screen.lastMessage};
  writeStep(*steps, first);

  bool quit = false;
  while (!quit) {
    unsigned char buf[256];
    ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // end of input
    for (ssize_t i = 0; i < n && !quit; ++i) {
      const screensim::Key key = keys.Feed(buf[i]);
      switch (key) {
        case screensim::Key::kEnter:
        case screensim::Key::kNext:
        case screensim::Key::kReturn: {
          const ss::ButtonAction action = key == screensim::Key::kEnter  ? ss::ENTER
                                          : key == screensim::Key::kNext ? ss::NEXT
                                                                         : ss::RETURN;
          const ss::StateValue to = target(screen, action);
          std::optional<PageInputs> inputs;
          if (to != ss::NO_OP_STATE) inputs = inputsOf(screen, action, to);
          ss::StepResult step = ss::OnButtonAction(screen, action);
          if (terminal) guardTerminal();
          clock.Settle(ss::StandByTasksRunning);
          writeStep(*steps, step);
          if (step.shown && inputs) shownFrom = *inputs;
          break;
        }
        case screensim::Key::kLocale: {
          localizer.Set(nextLocale(localizer.ID()));
          ss::StepResult step = redraw(screen, shownFrom, clock, *steps);
          if (terminal) guardTerminal();
          writeStep(*steps, step);
          break;
        }
        case screensim::Key::kTime:
          clock.Advance(std::chrono::minutes(10));
          clock.Settle(ss::StandByTasksRunning);
          writeClockStep(*steps);
          break;
        case screensim::Key::kQuit:
          quit = true;
          break;
        case screensim::Key::kNone:
          break;
      }
    }
  }

  // Orderly end: the standby task stops at once, without the screensaver.
  ss::RequestStandByStop();
  clock.Stop();
  ss::WaitStandByTask();
  restoreTerminal();
  if (workDir) {
    std::error_code ec;
    fs::current_path(fs::temp_directory_path(), ec);
    fs::remove_all(*workDir, ec);
  }
  return 0;
}
