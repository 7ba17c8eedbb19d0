/*
 * Checks what parsing a command line writes to a stream and which status it answers. No status
 * means the program carries on, 0 that help was printed, and 2 that the arguments were rejected.
 * Each block builds fresh options, because parsing stores its results in them.
 */
#include "lib_util/flags/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "alarm_options.h"
#include "lib_util/flags/flag_set.h"
#include "support/error_matchers.h"

namespace lib_util_test {
namespace {

using lib_util::flags::ParseCommandLine;
using lib_util::flags::ParseResult;
using Args = std::vector<std::string>;
using Outcome = ParseResult::Outcome;

TEST(ParseCommandLine, WritesWhatTheUserSeesAndAnswersTheStatus) {
  {
    AlarmOptions o;
    std::ostringstream out;
    std::vector<std::string> rest;
    EXPECT_EQ(ParseCommandLine(o.set, {"-h=127.0.0.3", "-v", "x"}, out, &rest), std::nullopt);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(o.Values(), "h=127.0.0.3 d=glacette_db v=true");
    EXPECT_EQ(rest, Args{"x"});
  }
  {
    AlarmOptions o;
    std::ostringstream out;
    EXPECT_EQ(ParseCommandLine(o.set, {"-help"}, out), 0);
    EXPECT_EQ(out.str(), o.set.Usage());
  }
  {
    AlarmOptions o;
    std::ostringstream out;
    EXPECT_EQ(ParseCommandLine(o.set, {"-v", "-x"}, out), 2);
    // The error line comes first, then the full usage text.
    EXPECT_EQ(out.str(), "flag provided but not defined: -x\n" + o.set.Usage());
  }
  {
    AlarmOptions o;
    std::ostringstream out;
    // The first element is the program path and has to be skipped. Taken as an argument, it would
    // be the first non-option and end the parse before "-d".
    const char* argv[] = {"/usr/bin/alarmpush", "-d", "db2", "-v=maybe"};
    EXPECT_EQ(ParseCommandLine(o.set, 4, argv, out), 2);
    EXPECT_EQ(out.str(), "invalid boolean value \"maybe\" for -v: parse error\n" + o.set.Usage());
    const char* ok_argv[] = {"/usr/bin/alarmpush", "-d", "db2"};
    AlarmOptions o2;
    std::ostringstream out2;
    EXPECT_EQ(ParseCommandLine(o2.set, 3, ok_argv, out2), std::nullopt);
    EXPECT_EQ(*o2.db, "db2");
  }
}

}  // namespace
}  // namespace lib_util_test
