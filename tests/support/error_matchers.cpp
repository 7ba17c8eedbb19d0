/*
 * Writes an Error as text: success leaves early, otherwise the domain picks the opening words
 * before the message, which goes through PrintToString so that it comes out quoted.
 */
#include "support/error_matchers.h"

namespace lib_util {

void PrintTo(const Error& e, std::ostream* os) {
  if (e.ok()) {
    *os << "OK";
    return;
  }
  switch (e.domain()) {
    case Error::kGeneric:
      *os << "error";
      break;
    case Error::kNamed:
      *os << "named error " << e.code();
      break;
    case Error::kDriver:
      *os << "driver error (domain " << e.driver_domain() << ", code " << e.code() << ")";
      break;
    case Error::kServer:
      *os << "server error " << e.code();
      break;
  }
  *os << ": " << testing::PrintToString(e.message());
}

}  // namespace lib_util
