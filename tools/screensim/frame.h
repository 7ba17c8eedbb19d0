// How the simulator shows the screen, and how it reads keys.
//
// A frame is one page as the OLED display would show it: a header with the
// state and the locale, the text split into its display lines ("~~" and "~"
// start a line), nothing cut, and a footer:
//
//   +-- state 0 INITIAL_STATE -- en_GB
//   | 1. State of
//   | the plants
//   +--
//
// Under it, indented by two blanks, the lines of the step ("screen: ...",
// "led: ...", "run: ..."). A clock step prints "+-- clock +10 min" and its
// lines.
//
// Plain functions and a small decoder; not shared between threads.
#pragma once

#include <string>
#include <vector>

namespace screensim {

// The display lines of a screen text.
std::vector<std::string> ScreenLines(const std::string& text);

// The name of a menu state ("INITIAL_STATE"), or "?" for a value without one.
std::string StateName(int state);

// The frame of one page, ending with a newline.
std::string Frame(int state, const std::string& locale, const std::string& text);

// What a key asks for.
enum class Key { kNone, kEnter, kNext, kReturn, kLocale, kTime, kQuit };

// Turns the bytes read from standard input into keys, one byte at a time.
// Both modes: "n" NEXT, "r" RETURN, "l" next locale, "t" clock on, "q" quit;
// "\n" or "\r" ENTER, "\r\n" counting once; DEL RETURN. On a terminal also the
// arrows (right, down: NEXT; left, up: RETURN), Backspace (RETURN) and
// Ctrl-D (quit). Other bytes are ignored.
class KeyDecoder {
 public:
  explicit KeyDecoder(bool terminal) : terminal_(terminal) {}
  Key Feed(unsigned char byte);

 private:
  bool terminal_;
  bool after_cr_ = false;
  int escape_ = 0;  // bytes of an escape sequence seen: 1 after ESC, 2 after ESC [ or ESC O
};

}  // namespace screensim
