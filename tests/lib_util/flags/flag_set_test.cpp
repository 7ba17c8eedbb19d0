/*
 * Exercises the option parser through tables of argument lists, then its declarations, usage text
 * and quoting. An options struct declares its flags on a set and keeps the pointers it gets back;
 * Parse writes through to those values and answers with an outcome, an error and the remaining
 * arguments. RunTable builds a new struct for each row, parses, and compares whatever matters for
 * the expected outcome. Two structs are used because declaring "h" changes the meaning of "-h"
 * from help to an ordinary option.
 */
#include "lib_util/flags/flag_set.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "alarm_options.h"
#include "lib_util/flags/command_line.h"
#include "support/error_matchers.h"

namespace lib_util_test {
namespace {

using lib_util::flags::FlagSet;
using lib_util::flags::ParseResult;
using lib_util::flags::Quote;
using Args = std::vector<std::string>;
using Outcome = ParseResult::Outcome;

// A set without an "h" option, with an integer.
struct OtherOptions {
  // The set has to stay the first member: members are initialised in the order of declaration, and
  // the ones below call it.
  FlagSet set{"other"};
  const std::string* host = set.String("host", "", "host name");
  const bool* verbose = set.Bool("v", false, "verbose");
  const std::int64_t* n = set.Int("n", 0, "count");

  // All values go into one string, so a row also fails when parsing changes an option it should
  // have left alone.
  std::string Values() const {
    return "host=" + *host + " v=" + (*verbose ? "true" : "false") + " n=" + std::to_string(*n);
  }
};

// The last three fields depend on the outcome; a help row leaves them empty because they are not
// compared.
struct Case {
  Args args;
  Outcome outcome;
  std::string values;  // kParsed: the option values after parsing
  Args rest;           // kParsed: the remaining arguments
  std::string error;   // kError: the error line
};

// Options can be any default-constructible type with a member "set" and a method Values().
template <typename Options>
void RunTable(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::string label;
    // The brackets make empty arguments visible: the list "", "-v" is labelled [][-v].
    for (const auto& a : c.args) label += "[" + a + "]";
    SCOPED_TRACE("args: " + label);
    // A new object for each row, so values set by one row cannot leak into the next.
    Options o;
    ParseResult r = o.set.Parse(c.args);
    // A wrong outcome returns from this function and skips the remaining rows, since the fields
    // below would be compared against the wrong kind of result.
    ASSERT_EQ(r.outcome, c.outcome) << r.error.message();
    switch (c.outcome) {
      case Outcome::kParsed:
        EXPECT_FALSE(r.error);
        EXPECT_EQ(o.Values(), c.values);
        EXPECT_EQ(r.args, c.rest);
        break;
      case Outcome::kError:
        EXPECT_EQ(r.error.message(), c.error);
        break;
      case Outcome::kHelp:
        EXPECT_FALSE(r.error);
        break;
    }
  }
}

// Expected wherever parsing succeeds without reaching an option, as with "--" or "-" in first
// place.
const std::string kDefaults = "h=localhost d=glacette_db v=false";

TEST(FlagSetParse, AlarmOptionsTable) {
  // One or two dashes mean the same, and messages show one: "--x=1" is reported as "-x". Only the
  // first "=" splits name from value, so "-d=a=b" stores "a=b", and "-h=" stores an empty text. A
  // repeated option keeps its last value. "--" is dropped from the remaining arguments, but a
  // single "-" stays in them.
  RunTable<AlarmOptions>({
      {{}, Outcome::kParsed, kDefaults, {}, ""},
      {{"-h", "127.0.0.2"}, Outcome::kParsed, "h=127.0.0.2 d=glacette_db v=false", {}, ""},
      {{"-h=127.0.0.2", "-d=other"}, Outcome::kParsed, "h=127.0.0.2 d=other v=false", {}, ""},
      {{"--h", "a", "--d=b", "--v"}, Outcome::kParsed, "h=a d=b v=true", {}, ""},
      {{"-d=a=b"}, Outcome::kParsed, "h=localhost d=a=b v=false", {}, ""},
      {{"-h="}, Outcome::kParsed, "h= d=glacette_db v=false", {}, ""},
      {{"-h", "x", "-h", "y"}, Outcome::kParsed, "h=y d=glacette_db v=false", {}, ""},
      // A text option takes the next argument even when it starts with "-".
      {{"-h", "-v"}, Outcome::kParsed, "h=-v d=glacette_db v=false", {}, ""},
      {{"-v"}, Outcome::kParsed, "h=localhost d=glacette_db v=true", {}, ""},
      // A boolean never consumes the next argument: "false" stops the parse.
      {{"-v", "false", "-d", "x"},
       Outcome::kParsed,
       "h=localhost d=glacette_db v=true",
       {"false", "-d", "x"},
       ""},
      // Parsing stops at the first non-option.
      {{"-d", "x", "rest", "-v"}, Outcome::kParsed, "h=localhost d=x v=false", {"rest", "-v"}, ""},
      {{"--", "-v"}, Outcome::kParsed, kDefaults, {"-v"}, ""},
      {{"-v", "--", "--"}, Outcome::kParsed, "h=localhost d=glacette_db v=true", {"--"}, ""},
      {{"-", "-v"}, Outcome::kParsed, kDefaults, {"-", "-v"}, ""},
      {{"", "-v"}, Outcome::kParsed, kDefaults, {"", "-v"}, ""},
      // Help, while "-h" stays the host.
      {{"-help"}, Outcome::kHelp, "", {}, ""},
      {{"--help"}, Outcome::kHelp, "", {}, ""},
      {{"-v", "-help=1"}, Outcome::kHelp, "", {}, ""},
      {{"-h"}, Outcome::kError, "", {}, "flag needs an argument: -h"},
      {{"-v", "--d"}, Outcome::kError, "", {}, "flag needs an argument: -d"},
      // Errors.
      {{"-x"}, Outcome::kError, "", {}, "flag provided but not defined: -x"},
      {{"--x=1"}, Outcome::kError, "", {}, "flag provided but not defined: -x"},
      {{"-d", "x", "-verbose"}, Outcome::kError, "", {}, "flag provided but not defined: -verbose"},
      {{"-v=maybe"},
       Outcome::kError,
       "",
       {},
       "invalid boolean value \"maybe\" for -v: parse error"},
      {{"-v="}, Outcome::kError, "", {}, "invalid boolean value \"\" for -v: parse error"},
      {{"-v=\"x\""},
       Outcome::kError,
       "",
       {},
       "invalid boolean value \"\\\"x\\\"\" for -v: parse error"},
      {{"---x"}, Outcome::kError, "", {}, "bad flag syntax: ---x"},
      {{"-=x"}, Outcome::kError, "", {}, "bad flag syntax: -=x"},
      {{"--=x"}, Outcome::kError, "", {}, "bad flag syntax: --=x"},
  });
}

TEST(FlagSetParse, BooleanTexts) {
  for (const char* t : {"1", "t", "T", "TRUE", "true", "True"}) {
    SCOPED_TRACE(t);
    AlarmOptions o;
    ASSERT_TRUE(o.set.Parse({std::string("-v=") + t}).parsed());
    EXPECT_TRUE(*o.verbose);
  }
  for (const char* t : {"0", "f", "F", "FALSE", "false", "False"}) {
    SCOPED_TRACE(t);
    AlarmOptions o;
    // The leading "-v" first turns the value on. Without it, the false seen below could just be
    // the default.
    ASSERT_TRUE(o.set.Parse({"-v", std::string("-v=") + t}).parsed());
    EXPECT_FALSE(*o.verbose);
  }
  // Near misses: only all-lower, all-upper and capitalised spellings count, and a leading blank is
  // not trimmed.
  for (const char* t : {"yes", "on", "tRUE", "2", " true"}) {
    SCOPED_TRACE(t);
    AlarmOptions o;
    EXPECT_EQ(o.set.Parse({std::string("-v=") + t}).outcome, Outcome::kError);
  }
}

TEST(FlagSetParse, OtherOptionsTable) {
  // The part of the values that stays the same in rows that set only n.
  const std::string d = "host= v=false n=";
  // The prefix picks the base: 0x1F is 16 + 15 = 31, and 0o17 and 017 are both 8 + 7 = 15. A
  // leading zero means octal, so "08" fails on its digit 8. An underscore may stand between digits
  // or after a base prefix, but not first, last or doubled. The limits are those of a signed
  // 64-bit integer, and one step beyond either gives "value out of range" instead of "parse
  // error".
  RunTable<OtherOptions>({
      // Without an "h" option, -h and --h ask for help.
      {{"-h"}, Outcome::kHelp, "", {}, ""},
      {{"--h"}, Outcome::kHelp, "", {}, ""},
      {{"-host", "h1", "-n", "-5"}, Outcome::kParsed, "host=h1 v=false n=-5", {}, ""},
      {{"-n=+7"}, Outcome::kParsed, d + "7", {}, ""},
      {{"-n=0x1F"}, Outcome::kParsed, d + "31", {}, ""},
      {{"-n=0o17"}, Outcome::kParsed, d + "15", {}, ""},
      {{"-n=017"}, Outcome::kParsed, d + "15", {}, ""},
      {{"-n=0b101"}, Outcome::kParsed, d + "5", {}, ""},
      {{"-n=0"}, Outcome::kParsed, d + "0", {}, ""},
      {{"-n=1_000"}, Outcome::kParsed, d + "1000", {}, ""},
      {{"-n=0x_ff"}, Outcome::kParsed, d + "255", {}, ""},
      {{"-n=9223372036854775807"}, Outcome::kParsed, d + "9223372036854775807", {}, ""},
      {{"-n=-9223372036854775808"}, Outcome::kParsed, d + "-9223372036854775808", {}, ""},
      {{"-n"}, Outcome::kError, "", {}, "flag needs an argument: -n"},
      {{"-n=abc"}, Outcome::kError, "", {}, "invalid value \"abc\" for flag -n: parse error"},
      {{"-n="}, Outcome::kError, "", {}, "invalid value \"\" for flag -n: parse error"},
      {{"-n=-"}, Outcome::kError, "", {}, "invalid value \"-\" for flag -n: parse error"},
      {{"-n=08"}, Outcome::kError, "", {}, "invalid value \"08\" for flag -n: parse error"},
      {{"-n=0x"}, Outcome::kError, "", {}, "invalid value \"0x\" for flag -n: parse error"},
      {{"-n=1__0"}, Outcome::kError, "", {}, "invalid value \"1__0\" for flag -n: parse error"},
      {{"-n=_1"}, Outcome::kError, "", {}, "invalid value \"_1\" for flag -n: parse error"},
      {{"-n=1_"}, Outcome::kError, "", {}, "invalid value \"1_\" for flag -n: parse error"},
      {{"-n=1.5"}, Outcome::kError, "", {}, "invalid value \"1.5\" for flag -n: parse error"},
      {{"-n=9223372036854775808"},
       Outcome::kError,
       "",
       {},
       "invalid value \"9223372036854775808\" for flag -n: value out of range"},
      {{"-n=-9223372036854775809"},
       Outcome::kError,
       "",
       {},
       "invalid value \"-9223372036854775809\" for flag -n: value out of range"},
      {{"-n=99999999999999999999999"},
       Outcome::kError,
       "",
       {},
       "invalid value \"99999999999999999999999\" for flag -n: value out of range"},
  });
}

TEST(FlagSetParse, WasSetTellsGivenFromDefault) {
  AlarmOptions o;
  // Both options are given their default values, so the values cannot show that they were given;
  // only WasSet can.
  ASSERT_TRUE(o.set.Parse({"-v=false", "-d", "glacette_db"}).parsed());
  EXPECT_TRUE(o.set.WasSet("v"));
  EXPECT_TRUE(o.set.WasSet("d"));
  EXPECT_FALSE(o.set.WasSet("h"));
  // Asking for an undeclared name answers false and is no error.
  EXPECT_FALSE(o.set.WasSet("nope"));
}

// A bad declaration does not fail at once. It still returns a usable pointer to the default, and
// the mistake comes out as an error from Parse.
TEST(FlagSetDeclare, BadDeclarationsFailEveryParse) {
  for (const char* bad : {"", "-x", "a=b"}) {
    FlagSet set("prog");
    const bool* b = set.Bool(bad, true, "bad");
    EXPECT_TRUE(*b);  // the value stays at its default
    // Even an empty argument list fails, so the mistake shows without the option being used.
    ParseResult r = set.Parse({});
    EXPECT_EQ(r.outcome, Outcome::kError);
    EXPECT_EQ(r.error.message(), "prog bad flag name: " + Quote(bad));
  }
  FlagSet set("prog");
  const std::string* first = set.String("x", "one", "first");
  // The second declaration gets a value of its own and leaves the first one as it was.
  const std::string* second = set.String("x", "two", "second");
  EXPECT_EQ(*first, "one");
  EXPECT_EQ(*second, "two");
  ParseResult r = set.Parse({"-x", "v"});
  EXPECT_EQ(r.outcome, Outcome::kError);
  EXPECT_EQ(r.error.message(), "prog flag redefined: x");
  // The declaration error wins over the arguments: "-x v" is valid in form, yet nothing is stored.
  EXPECT_EQ(*first, "one");
}

TEST(FlagSetUsage, AlarmOptionsByteForByte) {
  AlarmOptions o;
  // Options are listed by name, not in the order of declaration (h, d, v). The default of "-v" is
  // left out because it is false.
  EXPECT_EQ(o.set.Usage(),
            "Usage of alarmpush:\n"
            "  -d string\n"
            "    \tDatabase name (default \"glacette_db\")\n"
            "  -h string\n"
            "    \tDatabase host IP address (default \"localhost\")\n"
            "  -v\tShow verbose comments\n");
}

TEST(FlagSetUsage, DefaultsValueNamesAndLayout) {
  // An empty program name shortens the heading to "Usage:".
  FlagSet set("");
  set.Int("count", 3, "how many");
  set.Int("z", 0, "zero int");
  set.Bool("b", true, "on by default");
  set.Bool("verbose", false, "talk more");
  set.String("empty", "", "no default shown");
  // The word in back quotes names the value in the listing and loses its quotes in the
  // description. Further lines of the description get the same indent, and the default is shown
  // escaped. The unpaired back quote in the next option stays as it is, and its value name remains
  // "int".
  set.String("dir", "a\"b\\c\n", "directory to `path` use\nsecond line");
  set.Int("only", 1, "one `quote");
  // Defaults of 0, false and empty text are not shown. A boolean with a one-letter name has its
  // description on the same line, while "-verbose" moves it to the next.
  EXPECT_EQ(set.Usage(),
            "Usage:\n"
            "  -b\ton by default (default true)\n"
            "  -count int\n"
            "    \thow many (default 3)\n"
            "  -dir path\n"
            "    \tdirectory to path use\n"
            "    \tsecond line (default \"a\\\"b\\\\c\\n\")\n"
            "  -empty string\n"
            "    \tno default shown\n"
            "  -only int\n"
            "    \tone `quote (default 1)\n"
            "  -verbose\n"
            "    \ttalk more\n"
            "  -z int\n"
            "    \tzero int\n");
}

TEST(FlagSetQuote, EscapesLikeTheParserMessages) {
  EXPECT_EQ(Quote(""), "\"\"");
  EXPECT_EQ(Quote("glacette_db"), "\"glacette_db\"");
  EXPECT_EQ(Quote("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(Quote("\t\n\r\a\b\f\v"), "\"\\t\\n\\r\\a\\b\\f\\v\"");
  // Control characters without a short escape become \x and two hex digits. The explicit length
  // makes the string exactly these two bytes.
  EXPECT_EQ(Quote(std::string("\x01\x7f", 2)), "\"\\x01\\x7f\"");
  EXPECT_EQ(Quote("caf\xc3\xa9"), "\"caf\xc3\xa9\"");  // valid UTF-8 kept
  // The literal is split because a hex escape takes all hex digits that follow, and "a" is one.
  // The final 0xC3 starts a two-byte UTF-8 character but nothing follows it, so it is escaped,
  // unlike the complete pair 0xC3 0xA9 above.
  EXPECT_EQ(Quote("\xff"
                  "a\xc3"),
            "\"\\xffa\\xc3\"");  // invalid bytes escaped
}

}  // namespace
}  // namespace lib_util_test
