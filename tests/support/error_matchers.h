// Test helpers for lib_util::Error: a printer, so that a failed check shows
// the error itself (its domain, code and message) rather than "Actual: true",
// and the IsOk() matcher:
//
//   EXPECT_THAT(err, IsOk());
//   EXPECT_THAT(ctx.SaveUnit(u), Not(IsOk()));
//
// Include this header in every test that checks an Error, so that all of them
// print errors the same way.
#pragma once

#include <gmock/gmock.h>

#include <ostream>
#include <string>

#include "lib_util/error.h"

namespace lib_util {

// "OK", or the kind of error, its codes and its message, e.g.
// `driver error (domain 2, code 3): "connection refused"`. Found by
// GoogleTest through argument-dependent lookup.
void PrintTo(const Error& e, std::ostream* os);

}  // namespace lib_util

namespace test_support {

// Matches a successful Error (ok()); only an Error is accepted.
MATCHER(IsOk, negation ? "is an error" : "is OK") {
  const lib_util::Error& e = arg;
  return e.ok();
}

}  // namespace test_support
