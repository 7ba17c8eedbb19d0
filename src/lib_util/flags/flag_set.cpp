/*
 * Keeps declared options in a name-sorted map and fills them in one left-to-right walk over the
 * arguments. The typed declaration methods share declare, which yields a record even for a bad
 * name, so they can return a pointer without checking. A bad declaration is remembered instead and
 * makes Parse fail before it reads an argument. Parse converts values with the local helpers and
 * wraps their failures into one error line, using Quote to show the offending text. Usage renders
 * the same records, with the default text saved at declaration.
 */
#include "lib_util/flags/flag_set.h"

#include <limits>
#include <optional>
#include <utility>

#include "lib_util/utf8.h"

namespace lib_util::flags {

namespace {

// Boolean texts: 1 t T TRUE true True, 0 f F FALSE false False.
std::optional<bool> parseBool(std::string_view s) {
  if (s == "1" || s == "t" || s == "T" || s == "TRUE" || s == "true" || s == "True") return true;
  if (s == "0" || s == "f" || s == "F" || s == "FALSE" || s == "false" || s == "False") {
    return false;
  }
  return std::nullopt;
}

// Setting bit 0x20 folds ASCII capitals to small letters. It alters other characters too, so the
// result serves only comparisons with letters: '@' becomes a back quote and '[' becomes '{', both
// outside a-z.
char lower(char c) { return static_cast<char>(c | 0x20); }

// Underscores may only separate digits (a base prefix counts as a digit).
bool underscoresOK(std::string_view s) {
  char saw = '^';  // ^ start, 0 digit or prefix, _ underscore, ! anything else
  std::size_t i = 0;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  bool hex = false;
  if (s.size() >= 2 && s[0] == '0' &&
      (lower(s[1]) == 'b' || lower(s[1]) == 'o' || lower(s[1]) == 'x')) {
    i = 2;
    // Counting the prefix as a digit lets "0x_1f" pass. "_1" and "1__0" fail, since no digit
    // stands right before the last underscore read.
    saw = '0';
    hex = lower(s[1]) == 'x';
  }
  for (; i < s.size(); ++i) {
    char c = s[i];
    if ((c >= '0' && c <= '9') || (hex && lower(c) >= 'a' && lower(c) <= 'f')) {
      saw = '0';
      continue;
    }
    if (c == '_') {
      if (saw != '0') return false;
      saw = '_';
      continue;
    }
    if (saw == '_') return false;
    saw = '!';
  }
  return saw != '_';
}

// A signed 64-bit integer in decimal, 0x hexadecimal, 0o or leading-0 octal,
// or 0b binary, with an optional sign and "_" between digits. Answers the
// value or the reason: "parse error" / "value out of range".
std::pair<std::int64_t, std::string> parseInt(std::string_view s0) {
  static const std::string kSyntax = "parse error";
  static const std::string kRange = "value out of range";
  std::string_view s = s0;
  if (s.empty()) return {0, kSyntax};
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    s.remove_prefix(1);
    if (s.empty()) return {0, kSyntax};
  }
  unsigned base = 10;
  if (s[0] == '0') {
    // A prefix counts only with something after it. A bare "0x" falls to the octal branch, where
    // 'x' is digit 33 and gives a parse error.
    if (s.size() >= 3 && lower(s[1]) == 'b') {
      base = 2;
      s.remove_prefix(2);
    } else if (s.size() >= 3 && lower(s[1]) == 'o') {
      base = 8;
      s.remove_prefix(2);
    } else if (s.size() >= 3 && lower(s[1]) == 'x') {
      base = 16;
      s.remove_prefix(2);
    } else {
      base = 8;
      // For a lone "0" this leaves no text, so the loop below does not run and the value is 0.
      // "017" gives 15, and "08" is a parse error.
      s.remove_prefix(1);
    }
  }
  // The smallest n whose product with the base no longer fits 64 bits. For base 16 it is 2^60,
  // since 2^60 * 16 = 2^64.
  const std::uint64_t cutoff = std::numeric_limits<std::uint64_t>::max() / base + 1;
  std::uint64_t n = 0;
  bool underscores = false;
  for (char c : s) {
    unsigned d;
    if (c == '_') {
      underscores = true;
      continue;
    } else if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (lower(c) >= 'a' && lower(c) <= 'z') {
      d = static_cast<unsigned>(lower(c) - 'a' + 10);
    } else {
      return {0, kSyntax};
    }
    if (d >= base) return {0, kSyntax};
    if (n >= cutoff) return {0, kRange};
    n *= base;
    std::uint64_t n1 = n + d;
    // Unsigned addition wraps, so a sum smaller than n means overflow: 18446744073709551610 + 6
    // wraps to 0.
    if (n1 < n) return {0, kRange};
    n = n1;
  }
  // Checked on the full text, because `s` has lost the prefix that may stand before an underscore.
  // This runs after the loop, so a number too large for 64 bits is reported as out of range first.
  if (underscores && !underscoresOK(s0)) return {0, kSyntax};
  const std::uint64_t limit = std::uint64_t{1} << 63;
  if (!negative && n >= limit) return {0, kRange};
  if (negative && n > limit) return {0, kRange};
  // The negative side reaches one further, to 2^63. That magnitude has no positive int64
  // counterpart to negate, so the minimum is returned directly.
  if (negative)
    return {n == limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(n),
            ""};
  return {static_cast<std::int64_t>(n), ""};
}

}  // namespace

std::string Quote(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    // Plain char may be signed; the unsigned copy keeps the 0x80 comparison and the kHex index
    // correct for high bytes.
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      std::size_t n = Utf8Sequence(text.substr(i));
      // A sequence of n bytes is copied unchanged. On 0 the single byte goes on to the switch and
      // is written in hexadecimal, 0xff as \xff, and the scan resumes at the next byte.
      if (n > 0) {
        out.append(text.substr(i, n));
        i += n;
        continue;
      }
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\a':
        out += "\\a";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\v':
        out += "\\v";
        break;
      default:
        if (c < 0x20 || c >= 0x7f) {
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
  return out;
}

FlagSet::FlagSet(std::string program) : program_(std::move(program)) {}

// The returned record must keep its address, as callers hold pointers into it. Map insertions and
// deque emplace_back both leave existing elements in place; a vector would not.
FlagSet::Flag* FlagSet::declare(std::string_view name, Kind kind, std::string_view usage) {
  std::string problem;
  if (name.empty() || name[0] == '-' || name.find('=') != std::string_view::npos) {
    problem = "bad flag name: " + Quote(name);
  } else if (flags_.find(name) != flags_.end()) {
    problem = "flag redefined: " + std::string(name);
  }
  Flag* flag;
  if (!problem.empty()) {
    // Only the first bad declaration is kept, so later ones do not replace the message.
    if (!definition_error_) definition_error_ = Error(program_ + " " + problem);
    flag = &rejected_.emplace_back();
  } else {
    flag = &flags_[std::string(name)];
  }
  flag->kind = kind;
  flag->usage = std::string(usage);
  return flag;
}

const std::string* FlagSet::String(std::string_view name,
                                   std::string default_value,
                                   std::string_view usage) {
  Flag* f = declare(name, Kind::kString, usage);
  // The usage text needs its own copy, taken before the move below empties the parameter.
  f->default_text = default_value;
  f->string_value = std::move(default_value);
  return &f->string_value;
}

const bool* FlagSet::Bool(std::string_view name, bool default_value, std::string_view usage) {
  Flag* f = declare(name, Kind::kBool, usage);
  f->default_text = default_value ? "true" : "false";
  f->bool_value = default_value;
  return &f->bool_value;
}

const std::int64_t* FlagSet::Int(std::string_view name,
                                 std::int64_t default_value,
                                 std::string_view usage) {
  Flag* f = declare(name, Kind::kInt, usage);
  f->default_text = std::to_string(default_value);
  f->int_value = default_value;
  return &f->int_value;
}

ParseResult FlagSet::Parse(const std::vector<std::string>& args) {
  ParseResult result;
  auto fail = [&](std::string line) {
    result.outcome = ParseResult::Outcome::kError;
    result.error = Error(std::move(line));
    return result;
  };
  if (definition_error_) return fail(definition_error_.message());

  std::size_t i = 0;
  while (i < args.size()) {
    const std::string& s = args[i];
    // A lone "-" and anything not starting with "-" are not options.
    if (s.size() < 2 || s[0] != '-') break;
    std::size_t dashes = 1;
    if (s[1] == '-') {
      dashes = 2;
      if (s.size() == 2) {  // "--" ends the options
        ++i;
        break;
      }
    }
    std::string name = s.substr(dashes);
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return fail("bad flag syntax: " + s);
    }
    // From here `i` is the argument after the option, which is where a separate value is looked
    // for.
    ++i;

    bool has_value = false;
    std::string value;
    // The first '=' splits, so "-a=b=c" gives the value "b=c". "-a=" gives an empty value that
    // still counts as given, so the next argument is not taken.
    if (auto eq = name.find('=', 1); eq != std::string::npos) {
      value = name.substr(eq + 1);
      has_value = true;
      name.resize(eq);
    }

    auto it = flags_.find(name);
    if (it == flags_.end()) {
      // Reached only for undeclared names, so a program's own "help" or "h" option wins. Help ends
      // the walk at once; later arguments are not examined.
      if (name == "help" || name == "h") {
        result.outcome = ParseResult::Outcome::kHelp;
        return result;
      }
      return fail("flag provided but not defined: -" + name);
    }
    Flag& flag = it->second;

    if (flag.kind == Kind::kBool) {
      // A boolean never takes the next argument: `-v false` leaves "false"
      // as the first non-option.
      if (has_value) {
        auto b = parseBool(value);
        if (!b)
          return fail("invalid boolean value " + Quote(value) + " for -" + name + ": parse error");
        flag.bool_value = *b;
      } else {
        flag.bool_value = true;
      }
    } else {
      if (!has_value && i < args.size()) {
        // The next argument is taken whatever it looks like: `-n -5` gives -5, and even "--" would
        // be used as the value.
        value = args[i++];
        has_value = true;
      }
      if (!has_value) return fail("flag needs an argument: -" + name);
      if (flag.kind == Kind::kString) {
        flag.string_value = value;
      } else {
        auto [n, why] = parseInt(value);
        if (!why.empty()) {
          return fail("invalid value " + Quote(value) + " for flag -" + name + ": " + why);
        }
        flag.int_value = n;
      }
    }
    // Reached only after a successful conversion, so a bad value neither changes the option nor
    // marks it set. When an option is repeated, the last value stays.
    flag.set = true;
  }
  result.args.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return result;
}

bool FlagSet::WasSet(std::string_view name) const {
  auto it = flags_.find(name);
  // A name that is not declared answers false, just like an option left at its default.
  return it != flags_.end() && it->second.set;
}

std::string FlagSet::Usage() const {
  std::string out = program_.empty() ? "Usage:\n" : "Usage of " + program_ + ":\n";
  for (const auto& [name, flag] : flags_) {
    // A name in back quotes inside the help text names the value; otherwise
    // the value kind does (booleans take none).
    std::string usage = flag.usage;
    std::string value_name;
    // Kept apart from value_name because an empty pair of back quotes is also a choice: it
    // suppresses the value name.
    bool quoted = false;
    if (auto open = usage.find('`'); open != std::string::npos) {
      // A single unpaired back quote stays in the text. With a pair, "the `file` to read" gives
      // the value name "file" and the text "the file to read".
      if (auto close = usage.find('`', open + 1); close != std::string::npos) {
        value_name = usage.substr(open + 1, close - open - 1);
        usage = usage.substr(0, open) + value_name + usage.substr(close + 1);
        quoted = true;
      }
    }
    if (!quoted) {
      switch (flag.kind) {
        case Kind::kString:
          value_name = "string";
          break;
        case Kind::kInt:
          value_name = "int";
          break;
        case Kind::kBool:
          value_name = "";
          break;
      }
    }

    // "  -v" is exactly 4 characters, the limit tested below for staying on one line; any value
    // name or longer option name exceeds it.
    std::string line = "  -" + name;
    if (!value_name.empty()) line += " " + value_name;
    // A one-letter option without a value name keeps its help on the same line.
    line += line.size() <= 4 ? "\t" : "\n    \t";
    for (char c : usage) {
      if (c == '\n') {
        line += "\n    \t";
      } else {
        line += c;
      }
    }
    switch (flag.kind) {
      case Kind::kString:
        if (!flag.default_text.empty()) line += " (default " + Quote(flag.default_text) + ")";
        break;
      case Kind::kBool:
      case Kind::kInt:
        // These two texts are the zero values of the kinds handled here, and are left out as an
        // empty string default is above.
        if (flag.default_text != "false" && flag.default_text != "0") {
          line += " (default " + flag.default_text + ")";
        }
        break;
    }
    out += line + "\n";
  }
  return out;
}

}  // namespace lib_util::flags
