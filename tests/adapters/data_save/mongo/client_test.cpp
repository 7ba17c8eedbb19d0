/*
 * Checks how ToError turns a libmongoc bson_error_t into the program's Error, and how
 * IsUnreachable and IsDuplicateKey read the result. One table holds driver errors beside the
 * values expected from them. Its rows are converted without an address, then some are reused by
 * index for the two predicates and for the form that takes a server address.
 */
#include "adapters/data_save/mongo/client.h"

#include <gtest/gtest.h>

#include "lib_util/error.h"
#include "support/error_matchers.h"

namespace data_save_test {

using data_save::mongo::ToError;

namespace {

bson_error_t DriverError(uint32_t domain, uint32_t code, const char* message) {
  // Left uninitialised because bson_set_error fills it; the "%s" keeps a percent sign in the
  // message from being read as a format.
  bson_error_t e;
  bson_set_error(&e, domain, code, "%s", message);
  return e;
}

// The driver's domain and code come through as two fields; the server's
// answers keep only the server's code; the address added to a connection
// error keeps both.
TEST(ToError, KeepsTheDriverDomainAndCodeApart) {
  using lib_util::Error;
  struct Case {
    bson_error_t in;
    Error out;
  };
  const Case cases[] = {
      {DriverError(MONGOC_ERROR_STREAM, MONGOC_ERROR_STREAM_CONNECT, "refused"),
       Error::Driver("refused", MONGOC_ERROR_STREAM, MONGOC_ERROR_STREAM_CONNECT)},
      {DriverError(MONGOC_ERROR_SERVER_SELECTION, MONGOC_ERROR_SERVER_SELECTION_FAILURE, "none"),
       Error::Driver("none", MONGOC_ERROR_SERVER_SELECTION, MONGOC_ERROR_SERVER_SELECTION_FAILURE)},
      {DriverError(MONGOC_ERROR_BSON, MONGOC_ERROR_BSON_INVALID, "bad"),
       Error::Driver("bad", MONGOC_ERROR_BSON, MONGOC_ERROR_BSON_INVALID)},
      {DriverError(MONGOC_ERROR_SERVER, 11000, "E11000 duplicate key"),
       Error("E11000 duplicate key", Error::kServer, 11000)},
      {DriverError(MONGOC_ERROR_WRITE_CONCERN, 64, "waiting"),
       Error("waiting", Error::kServer, 64)},
  };
  for (const Case& c : cases) EXPECT_EQ(ToError(c.in), c.out);

  // The checks below pick rows by position, so a new row belongs at the end of the table.
  EXPECT_TRUE(lib_util::IsUnreachable(ToError(cases[0].in)));
  EXPECT_TRUE(lib_util::IsUnreachable(ToError(cases[1].in)));
  EXPECT_FALSE(lib_util::IsUnreachable(ToError(cases[2].in)));
  EXPECT_TRUE(lib_util::IsDuplicateKey(ToError(cases[3].in)));

  Error named = ToError(cases[0].in, "127.0.0.1:27017");
  EXPECT_EQ(
      named,
      Error::Driver(
          "refused (server 127.0.0.1:27017)", MONGOC_ERROR_STREAM, MONGOC_ERROR_STREAM_CONNECT));
  EXPECT_EQ(ToError(cases[2].in, "127.0.0.1:27017"), cases[2].out) << "not a connection error";
}

}  // namespace
}  // namespace data_save_test
