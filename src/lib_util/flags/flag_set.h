// FlagSet: a command-line option parser with the conventions of the usual
// single-dash flag syntax: `-name value`, `-name=value`, `--name` for `-name`,
// booleans set by `-v` alone or `-v=false`, `--` ends the options, and parsing
// stops at the first argument that is not an option.
//
// A program declares its options (text, boolean, integer) with a name, a
// default and a help text, then calls Parse. The declaration hands back a
// pointer to the option's value, valid for the set's lifetime and readable
// after Parse.
//
// `-help` and `--help` ask for help; so does `-h`, but only while no option
// named "h" is declared (a program may use `-h` for something else).
//
// Not thread-safe: declare, parse and read on one thread.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lib_util/error.h"

namespace lib_util::flags {

// What Parse answers.
struct ParseResult {
  enum class Outcome { kParsed, kHelp, kError };

  Outcome outcome = Outcome::kParsed;
  // kError: the parser's error line (no newline), e.g.
  // "flag provided but not defined: -x".
  Error error;
  // kParsed: the arguments left after the options (from the first non-option,
  // or after "--").
  std::vector<std::string> args;

  bool parsed() const { return outcome == Outcome::kParsed; }
  bool help() const { return outcome == Outcome::kHelp; }
};

class FlagSet {
 public:
  // `program` is the name shown in the usage header ("Usage of <program>:").
  explicit FlagSet(std::string program);

  FlagSet(const FlagSet&) = delete;
  FlagSet& operator=(const FlagSet&) = delete;

  // Declare an option. The answer points at its value, which holds the
  // default until Parse sets it. A name that is empty, starts with "-",
  // contains "=" or is declared twice is a programming error: the declaration
  // is ignored (the answer points at a value that stays at the default) and
  // every later Parse answers that error.
  const std::string* String(std::string_view name,
                            std::string default_value,
                            std::string_view usage);
  const bool* Bool(std::string_view name, bool default_value, std::string_view usage);
  const std::int64_t* Int(std::string_view name,
                          std::int64_t default_value,
                          std::string_view usage);

  // Parses `args` (the arguments after the program name). Answers kParsed
  // with the remaining arguments, kHelp when help was asked, or kError with
  // the error line of the first bad argument; options before it keep the
  // values they were given. Writes nothing.
  ParseResult Parse(const std::vector<std::string>& args);

  // True when Parse set the option `name` from the command line.
  bool WasSet(std::string_view name) const;

  // The usage text: "Usage of <program>:\n" then every option in name order,
  // each with its value kind, help text and non-zero default.
  std::string Usage() const;

  const std::string& program() const { return program_; }

 private:
  enum class Kind { kString, kBool, kInt };
  struct Flag {
    Kind kind = Kind::kString;
    std::string usage;
    std::string default_text;  // the default as text, for the usage
    std::string string_value;
    bool bool_value = false;
    std::int64_t int_value = 0;
    bool set = false;
  };

  Flag* declare(std::string_view name, Kind kind, std::string_view usage);

  std::string program_;
  std::map<std::string, Flag, std::less<>> flags_;  // sorted: the usage order
  Error definition_error_;
  std::deque<Flag> rejected_;  // rejected declarations keep their defaults here
};

// The text in double quotes with escapes, as the parser's messages show
// values: `"glacette_db"`, `"a\"b"`, `"\n"`.
std::string Quote(std::string_view text);

}  // namespace lib_util::flags
