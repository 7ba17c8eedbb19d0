// screensim: walks the second screen's menu without the box. The real state
// table and pages run on a real database; every service and platform program
// around them is a stand-in (sim_services.h), so nothing is rebooted, no
// service is touched and nothing is sent anywhere.
//
//   screensim [-h host] [-d db] [-l locale] [--seed] [--usb DIR] [--modem LEVEL]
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

#include "adapters/data_save/data_save_mongo.h"
#include "adapters/second_screen/second_screen.h"
#include "demo_installation.h"
#include "frame.h"
#include "languages/language/language.h"
#include "languages/translations/catalog.h"
#include "lib_util/flags/command_line.h"
#include "lib_util/log/logger.h"
#include "lib_util/settings.h"
#include "lib_util/time/clock.h"
#include "sim_services.h"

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
    if (!(current.sa_flags & SA_SIGINFO) && (current.sa_handler == onSignal || current.sa_handler == SIG_IGN)) continue;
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

int usageError(lib_util::flags::FlagSet& flags, const std::string& line) {
  std::cerr << line << "\n" << flags.Usage();
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  lib_util::flags::FlagSet flags(argc > 0 ? argv[0] : "screensim");
  const std::string* host = flags.String("h", "127.0.0.1", "Database host IP address");
  const std::string* database = flags.String("d", "screensim", "Database name");
  const std::string* locale = flags.String("l", "en_GB", "Locale of the screen texts (fr_FR or fr-FR)");
  const bool* seed = flags.Bool("seed", false, "Write the demo installation (units, cards, controller) first");
  const std::string* usb = flags.String("usb", "", "A USB key is present, mounted on this directory");
  const std::int64_t* modem = flags.Int("modem", 0, "A 4G modem is connected, with this signal level (-128..127)");
  std::vector<std::string> rest;
  if (auto status = lib_util::flags::ParseCommandLine(flags, argc, argv, std::cerr, &rest)) return *status;
  if (!rest.empty()) return usageError(flags, "unexpected argument: " + rest.front());
  std::optional<std::string> tag = catalogueTag(*locale);
  if (!tag) return usageError(flags, "unknown locale: " + *locale);
  if (flags.WasSet("modem") && (*modem < -128 || *modem > 127)) {
    return usageError(flags, "modem level out of range -128..127: " + std::to_string(*modem));
  }
  std::optional<std::string> mountDir;
  if (flags.WasSet("usb")) {
    std::error_code ec;
    fs::path dir = fs::absolute(*usb, ec);
    if (ec || !fs::is_directory(dir, ec)) return usageError(flags, "not a directory: " + *usb);
    mountDir = dir.string();
  }

  // Every platform program, the network and the clock are stand-ins from here on.
  auto steps = std::make_shared<screensim::StepLog>();
  screensim::StandInPrograms programs(steps);
  screensim::StandInNetwork network;
  screensim::SimClock clock(lib_util::Instant::From(std::chrono::system_clock::now()));
  lib_util::settings().interfaces_path = "/dev/null";
  localizer.Set(*tag);

  std::shared_ptr<apis::GlobalPersistence> persistence = data_save::InitDatabaseMongo(*host, *database);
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
  if (mountDir) {
    std::string pattern = (fs::temp_directory_path() / "screensim-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      lg::Error("cannot create a working directory: ", std::generic_category().message(errno));
      return 1;
    }
    workDir = pattern;
    if (pattern.size() < sizeof g_work_dir) std::copy(pattern.c_str(), pattern.c_str() + pattern.size() + 1, g_work_dir);
    fs::current_path(*workDir);
    lib_util::settings().usb_import_dir = *mountDir + "/";
  }

  ss::SecondScreenCtx screen;
  screen.Gpersistence = persistence;
  screen.GremotePublisher = std::make_shared<screensim::SimPublisher>(steps);
  screen.systPers = std::make_shared<screensim::SimSystem>(steps, mountDir, persistence);
  if (flags.WasSet("modem")) screen.Modem = std::make_shared<screensim::SimModem>(static_cast<std::int8_t>(*modem));
  // The frame is the screen: the page's text is printed, not run.
  screen.displayFunc = [](const std::string&) { return lib_util::Error(); };

  const bool terminal = isatty(STDIN_FILENO) == 1;
  if (terminal) enterRawMode();
  screensim::KeyDecoder keys(terminal);

  screen.InitialState();
  clock.Settle();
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
          ss::StepResult step = ss::OnButtonAction(screen, action);
          if (terminal) guardTerminal();
          clock.Settle();
          writeStep(*steps, step);
          break;
        }
        case screensim::Key::kLocale:
          localizer.Set(nextLocale(localizer.ID()));
          break;
        case screensim::Key::kTime:
          clock.Advance(std::chrono::minutes(10));
          clock.Settle();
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
