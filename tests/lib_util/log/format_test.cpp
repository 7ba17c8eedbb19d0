/*
 * Pins down how log text is built: Print joins its arguments, and Format fills verbs and reports
 * arguments that do not match them. A small record with its own LogText shows how a user type
 * takes part in both "%v" and "%+v".
 */
#include "lib_util/log/format.h"

#include <gtest/gtest.h>

#include <thread>

#include "lib_util/error.h"
#include "lib_util/log/capture_sink.h"
#include "lib_util/log/logger.h"
#include "lib_util/time/instant.h"
#include "support/error_matchers.h"

namespace lib_util_test {
namespace {

using lib_util::log::Format;
using lib_util::log::Print;

struct Pair {
  std::string Name;
  int Id;
};
// Format finds this through argument-dependent lookup, so it must stay in the namespace of Pair;
// plus is true for "%+v".
std::string LogText(const Pair& p, bool plus) {
  return plus ? "{Name:" + p.Name + " Id:" + std::to_string(p.Id) + "}"
              : "{" + p.Name + " " + std::to_string(p.Id) + "}";
}

// Errors count as non-text, so two of them get a blank between them, while a std::string counts as
// text like a literal.
TEST(PrintRule, BlankOnlyBetweenTwoNonTextParts) {
  EXPECT_EQ(Print("Found", 3, "alarms"), "Found3alarms");
  EXPECT_EQ(Print(1, 2, "x", 3, 4.5), "1 2x3 4.5");
  EXPECT_EQ(Print("a", "b"), "ab");
  EXPECT_EQ(Print("fail:", lib_util::Error("boom")), "fail:boom");
  EXPECT_EQ(Print(lib_util::Error("a"), lib_util::Error()), "a <nil>");
  EXPECT_EQ(Print(std::string("Delete: "), std::string("id"), "t"), "Delete: idt");
  EXPECT_EQ(Print(true, false), "true false");
}

// An unknown verb stays in the text and uses up no argument, so "%q stays" reports its 1 as extra.
// Surplus arguments share one EXTRA note at the end.
TEST(FormatRule, VerbsAndMismatches) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {Format("unit : %s", "u1"), "unit : u1"},
      {Format("%d record", int64_t{-7}), "-7 record"},
      {Format("100%% %v", 1), "100% 1"},
      {Format("%v", Pair{"a", 1}), "{a 1}"},
      {Format("%+v", Pair{"a", 1}), "{Name:a Id:1}"},
      {Format("%v", std::vector<std::string>{"a", "b", "c"}), "[a b c]"},
      {Format("%v", std::vector<int>{}), "[]"},
      {Format("%v and %v", 1), "1 and %!v(MISSING)"},
      {Format("x", 1, "y"), "x%!(EXTRA 1, y)"},
      {Format("trailing %"), "trailing %"},
      {Format("%q stays", 1), "%q stays%!(EXTRA 1)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace
}  // namespace lib_util_test
