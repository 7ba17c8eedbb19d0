/*
 * Turns a page's text into a framed block of lines, and raw input bytes into keys. The frame is
 * built from the state's name and the split text, with no state kept between calls. The key
 * decoder does keep state, so bytes must be fed to it in input order, but a sequence may be split
 * over several reads.
 */
#include "frame.h"

#include <map>

#include "adapters/second_screen/second_screen.h"

namespace screensim {

std::vector<std::string> ScreenLines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '~') {
      // A pair counts as one break, and a third "~" starts another: "a~~~b" gives "a", "" and "b".
      // Empty text still gives one empty line.
      if (i + 1 < text.size() && text[i + 1] == '~') ++i;
      lines.emplace_back();
    } else {
      lines.back() += text[i];
    }
  }
  return lines;
}

std::string StateName(int state) {
  namespace ss = second_screen;
  static const std::map<int, std::string> names = {
      {ss::INITIAL_STATE, "INITIAL_STATE"},
      {ss::UNITS_STATE, "UNITS_STATE"},
      {ss::CONNECTION_STATE, "CONNECTION_STATE"},
      {ss::CONNECTION_DETAILS, "CONNECTION_DETAILS"},
      {ss::FOURG_TEST_STATE, "FOURG_TEST_STATE"},
      {ss::SCREEN_CONNECTION, "SCREEN_CONNECTION"},
      {ss::SCREEN_QUESTION, "SCREEN_QUESTION"},
      {ss::ENABLE_ACCESS_POINT, "ENABLE_ACCESS_POINT"},
      {ss::DISABLE_ACCESS_POINT, "DISABLE_ACCESS_POINT"},
      {ss::DISABLE_ACCESS_POINT_OK, "DISABLE_ACCESS_POINT_OK"},
      {ss::MODULES_IDEN_STATE, "MODULES_IDEN_STATE"},
      {ss::SUPPORT_STATE, "SUPPORT_STATE"},
      {ss::ASSISTANCE_SUPPORT, "ASSISTANCE_SUPPORT"},
      {ss::EXPORT_CONFIG, "EXPORT_CONFIG"},
      {ss::IMPORT_CONFIG, "IMPORT_CONFIG"},
      {ss::REBOOT_STATE, "REBOOT_STATE"},
      {ss::INSIDE_MOD_IDEN, "INSIDE_MOD_IDEN"},
      {ss::REBOOT_ONGOING, "REBOOT_ONGOING"},
      {ss::FOURG_STATE_OG, "FOURG_STATE_OG"},
      {ss::IMPORT_EXPORT, "IMPORT_EXPORT"},
      {ss::LED_IDENT_STATE, "LED_IDENT_STATE"},
      {ss::EXECUTE_EXPORT, "EXECUTE_EXPORT"},
      {ss::EXECUTE_IMPORT, "EXECUTE_IMPORT"},
      {ss::CNX_DETAIL_STATE, "CNX_DETAIL_STATE"},
      {ss::NO_OP_STATE, "NO_OP_STATE"},
  };
  auto it = names.find(state);
  return it == names.end() ? "?" : it->second;
}

std::string Frame(int state, const std::string& locale, const std::string& text) {
  std::string out =
      "+-- state " + std::to_string(state) + " " + StateName(state) + " -- " + locale + "\n";
  for (const std::string& line : ScreenLines(text)) out += "| " + line + "\n";
  out += "+--\n";
  return out;
}

Key KeyDecoder::Feed(unsigned char byte) {
  // The mark is cleared on every byte, so only a line feed directly after a carriage return is
  // swallowed; in "\r", "x", "\n" the last byte is a second ENTER.
  const bool after_cr = after_cr_;
  after_cr_ = false;
  if (terminal_ && escape_ > 0) {
    if (escape_ == 1) {
      // Any other byte drops the sequence and is itself consumed: ESC followed by "q" does not
      // quit.
      escape_ = (byte == '[' || byte == 'O') ? 2 : 0;
      return Key::kNone;
    }
    // The byte after the prefix always ends the sequence, known or not. Capital letters mean
    // arrows only here; on their own they give no key.
    escape_ = 0;
    switch (byte) {
      case 'C':  // right
      case 'B':  // down
        return Key::kNext;
      case 'D':  // left
      case 'A':  // up
        return Key::kReturn;
      default:
        return Key::kNone;
    }
  }
  switch (byte) {
    case '\r':
      after_cr_ = true;
      return Key::kEnter;
    case '\n':
      return after_cr ? Key::kNone : Key::kEnter;
    case 'n':
      return Key::kNext;
    case 'r':
    case 0x7f:
      return Key::kReturn;
    case 'l':
      return Key::kLocale;
    case 't':
      return Key::kTime;
    case 'q':
      return Key::kQuit;
    default:
      break;
  }
  if (terminal_) {
    if (byte == 0x1b) {
      escape_ = 1;
      return Key::kNone;
    }
    if (byte == 0x08) return Key::kReturn;  // Backspace sent as Ctrl-H
    if (byte == 0x04) return Key::kQuit;    // Ctrl-D
  }
  return Key::kNone;
}

}  // namespace screensim
