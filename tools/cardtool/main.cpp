// cardtool: the technician's console for one measure or GPIO card.
//
//   cardtool <card IP address>
//   cardtool --help | -h
//   cardtool --version
//
// Shows a menu on standard error, reads one choice per line and, for each,
// exchanges one short command with the card on TCP port 4444. Exits only on
// a usage error, the choice "Q" or the end of standard input, always with
// status 1; "--help" and "-h" print the usage and the options on standard
// output, "--version" the package and version, and exit with status 0. An
// argument beginning with "-" is never a card address: any other such
// argument is an unknown option (status 2). CARDTOOL_TIMEOUT_MS
// (milliseconds, default 10000) bounds the connect and the wait for a reply.
#include <stdlib.h>

#include <array>
#include <charconv>
#include <string>
#include <string_view>

#include "calibration.h"
#include "card_client.h"
#include "console.h"
#include "version.h"

namespace cardtool {
namespace {

// The menu, one write per entry.
constexpr std::array<std::string_view, 21> kMenu = {
    "\n<********* TCP Client Menu *********>\n",
    "<                                     >\n",
    "<    C : Start calibration OKg/2Kg    >\n",
    "<        (Measure Calib Card only)    >\n",
    "<                                     >\n",
    "<    P : TCP State of the Card        >\n",
    "<        (Measure/Gpio Card)          >\n",
    "<                                     >\n",
    "<    M : MAC Address of Card          >\n",
    "<        (Measure/Gpio Card)          >\n",
    "<                                     >\n",
    "<    R : Card Reboot                  >\n",
    "<        (Measure/Gpio Card)          >\n",
    "<                                     >\n",
    "<    V : Card Soft Version            >\n",
    "<        (Measure/Gpio Card)          >\n",
    "<                                     >\n",
    "<    Q : Exit                         >\n",
    "<                                     >\n",
    "<*************************************>\n\n",
    "\nPlease input your choice (C, P, M, R, V, or Q)...\n",
};

// Reads the exchange time limit from CARDTOOL_TIMEOUT_MS; anything but a
// positive whole number of milliseconds keeps the default, and a day is the
// most it takes.
void ConfigureTimeout() {
  const char* text = ::getenv("CARDTOOL_TIMEOUT_MS");
  if (text == nullptr) return;
  std::string_view s(text);
  long long ms = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), ms);
  constexpr long long kMaxMs = 24LL * 3600 * 1000;
  if (ec == std::errc() && end == s.data() + s.size() && ms > 0) {
    SetExchangeTimeout(std::chrono::milliseconds(ms < kMaxMs ? ms : kMaxMs));
  }
}

[[noreturn]] void Exit() {
  Out("Exit TCP Client\n");
  ::exit(1);
}

// P, M, R and V: banner, one exchange, the reply (an empty line on failure).
void CardCommand(const std::string& address, std::string_view banner, const std::string& command) {
  Out(std::string(banner) + "\n");
  auto [reply, err] = sendToCard(address, command);
  if (err) Err("sendToCard failed: " + err.text() + "\n");
  Out(reply + "\n");
}

void Calibrate(const std::string& address) {
  Out("Start Measure calibration OKg/2Kg...\n");
  auto [record, err] = startCalibrationProcess(address);
  if (!err) SaveCalibration(record);
}

[[noreturn]] void MenuLoop(const std::string& address) {
  for (;;) {
    for (std::string_view entry : kMenu) Err(entry);
    auto [choice, err] = readMenuInput();
    if (err) {
      Out("keyboard input error");
      // Once the input has ended nothing more can be chosen: leave as "Q".
      if (choice.empty()) Exit();
    }
    char letter = choice.size() == 1 ? choice[0] : '\0';
    switch (letter) {
      case 'C':
        Calibrate(address);
        break;
      case 'P':
        CardCommand(address, "TCP State of the Card...", "#PING");
        break;
      case 'M':
        CardCommand(address, "MAC Address of Card...", "#MAC");
        break;
      case 'R':
        CardCommand(address, "Card Reboot...", "#RBT");
        break;
      case 'V':
        CardCommand(address, "Card Soft Version...", "#VER");
        break;
      case 'Q':
        Exit();
      default:
        Out("Bad Choice Input...\n");
        break;
    }
  }
}

}  // namespace
}  // namespace cardtool

namespace cardtool {
namespace {

// The two usage lines, the second naming the program as invoked.
void Usage(void (*write)(std::string_view), const char* program) {
  write("need start argument, ex : \n");
  write(program != nullptr ? program : "");
  write(" <Measure/Gpio IP Address>\n");
}

// --help: the usage, then the options and the exit statuses.
void Help(const char* program) {
  Usage(Out, program);
  Out("Options:\n"
      "  -h, --help     print this help and exit\n"
      "      --version  print the version and exit\n"
      "Environment:\n"
      "  CARDTOOL_TIMEOUT_MS  milliseconds to wait for the card (default 10000)\n"
      "Exit status:\n"
      "  0  --help or --version\n"
      "  1  the choice Q, the end of the input, or not exactly one argument\n"
      "  2  an unknown option\n");
}

}  // namespace
}  // namespace cardtool

int main(int argc, char** argv) {
  using cardtool::Err;
  using cardtool::Out;
  const char* program = argc > 0 ? argv[0] : nullptr;
  // Options first, whatever the number of arguments: a word beginning with
  // "-" is never taken for a card address.
  for (int i = 1; i < argc; ++i) {
    std::string_view arg(argv[i]);
    if (arg == "--help" || arg == "-h") {
      cardtool::Help(program);
      return 0;
    }
  }
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--version") {
      Out("cardtool (" CTL_PACKAGE_NAME ") " CTL_VERSION "\n");
      return 0;
    }
  }
  for (int i = 1; i < argc; ++i) {
    std::string_view arg(argv[i]);
    if (!arg.empty() && arg.front() == '-') {
      Err("unknown option: " + std::string(arg) + "\n");
      cardtool::Usage(Err, program);
      return 2;
    }
  }
  if (argc != 2) {
    cardtool::Usage(Out, program);
    return 1;
  }
  cardtool::ConfigureTimeout();
  cardtool::MenuLoop(argv[1]);
}
