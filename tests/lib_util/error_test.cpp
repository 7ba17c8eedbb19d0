#include "lib_util/error.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/error_matchers.h"

namespace lib_util_test {
namespace {

using lib_util::ElementDoesNotExists;
using lib_util::ErrNoDocuments;
using lib_util::Error;
using lib_util::IsDuplicateKey;
using lib_util::IsElementDoesNotExists;
using lib_util::IsNoDocuments;
using lib_util::IsUnreachable;
using lib_util::kDriverServerSelectionDomain;
using lib_util::kDriverStreamDomain;
using lib_util::kDuplicateKeyCode;

using test_support::IsOk;
using testing::Not;

// Each named error is recognised by its own predicate only; a generic error
// with the same text is not the named error.
TEST(Error, NamedErrorsAreToldApartByTheirPredicates) {
  struct Case {
    const char* name;
    Error err;
    std::function<bool(const Error&)> is;
    const char* text;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"ElementDoesNotExists", ElementDoesNotExists(), IsElementDoesNotExists,
       "Element does not exists"},
      {"ErrNoDocuments", ErrNoDocuments(), IsNoDocuments, "no documents in result"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.err.message(), c.text);
    EXPECT_TRUE(c.is(c.err));
    EXPECT_FALSE(c.is(Error(c.text)));
    EXPECT_FALSE(c.is(Error()));
    for (const Case& other : cases) {
      if (&other != &c) {
        EXPECT_FALSE(c.is(other.err)) << other.name;
        EXPECT_NE(c.err, other.err) << other.name;
      }
    }
  }
}

// A driver error keeps the driver's domain and its code apart: the same code
// in another domain is another error, and only the stream and server-selection
// domains mean an unreachable server, whatever the code.
TEST(Error, DriverDomainAndCodeAreSeparateFields) {
  Error stream = Error::Driver("lost", kDriverStreamDomain, 3);
  EXPECT_EQ(stream.domain(), Error::kDriver);
  EXPECT_EQ(stream.driver_domain(), kDriverStreamDomain);
  EXPECT_EQ(stream.code(), 3);
  EXPECT_NE(stream, Error::Driver("lost", 1, 3));
  EXPECT_NE(stream, Error("lost", Error::kServer, 3));

  struct Case {
    Error err;
    bool unreachable;
  };
  const std::vector<Case> cases = {
      {stream, true},
      {Error::Driver("no server", kDriverServerSelectionDomain, 13050), true},
      {Error::Driver("bad command", 1, kDriverStreamDomain), false},
      {Error("lost", Error::kServer, kDriverStreamDomain), false},
      {Error("lost"), false},
      {Error(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsUnreachable(c.err), c.unreachable) << testing::PrintToString(c.err);
  }
  EXPECT_TRUE(IsDuplicateKey(Error("E11000", Error::kServer, kDuplicateKeyCode)));
  EXPECT_FALSE(IsDuplicateKey(Error::Driver("E11000", 1, kDuplicateKeyCode)));
}

TEST(Error, WithMessageKeepsDomainAndCodes) {
  Error e = Error::Driver("lost", kDriverStreamDomain, 3).WithMessage("lost (server h:1)");
  EXPECT_EQ(e, Error::Driver("lost (server h:1)", kDriverStreamDomain, 3));
  EXPECT_TRUE(IsUnreachable(e));
  EXPECT_THAT(Error().WithMessage("x"), IsOk());
}

TEST(ErrorMatchers, PrintTheErrorWithItsDomainAndCodes) {
  struct Case {
    Error err;
    const char* printed;
  };
  const std::vector<Case> cases = {
      {Error(), "OK"},
      {Error("bad \"id\""), "error: \"bad \\\"id\\\"\""},
      {ErrNoDocuments(), "named error 2: \"no documents in result\""},
      {Error::Driver("refused", 2, 3), "driver error (domain 2, code 3): \"refused\""},
      {Error("dup", Error::kServer, 11000), "server error 11000: \"dup\""},
  };
  for (const Case& c : cases) EXPECT_EQ(testing::PrintToString(c.err), c.printed);
}

// The point of the matcher: a failed check shows the error, not "true".
TEST(ErrorMatchers, AFailedCheckShowsTheError) {
  EXPECT_THAT(Error(), IsOk());
  EXPECT_THAT(Error("boom"), Not(IsOk()));
  EXPECT_NONFATAL_FAILURE(EXPECT_THAT(Error("boom"), IsOk()), "Actual: error: \"boom\"");
  EXPECT_NONFATAL_FAILURE(EXPECT_THAT(Error(), Not(IsOk())), "Actual: OK");
  EXPECT_NONFATAL_FAILURE(EXPECT_THAT(Error(), Not(IsOk())), "Expected: is an error");
}

}  // namespace
}  // namespace lib_util_test
