// Error: the result of an operation that can fail. Empty means success;
// otherwise it carries a message and, for errors that callers compare
// (named errors, driver errors), a domain and a code.
//
// Errors are values: returned beside results, never thrown across a module
// boundary. `if (err)` reads "if it failed", as `ok()` reads "if it succeeded".
// Immutable once made; safe to copy between threads.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace lib_util {

class Error {
 public:
  // Domains of the errors that callers tell apart.
  enum Domain : int {
    kGeneric = 0,
    kNamed = 1,   // named errors of the library (see the named constructors)
    kDriver = 2,  // errors of the MongoDB driver; code() is the driver's domain*1000+code
    kServer = 3,  // errors answered by the server; code() is the server's code
  };

  Error() = default;
  explicit Error(std::string message, int domain = kGeneric, int code = 0)
      : failed_(true), domain_(domain), code_(code), message_(std::move(message)) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return failed_; }

  // The message; empty for success.
  const std::string& message() const { return message_; }
  int domain() const { return domain_; }
  int code() const { return code_; }

  // Same failure: same domain, code and message (two successes are equal).
  friend bool operator==(const Error& a, const Error& b) {
    return a.failed_ == b.failed_ && a.domain_ == b.domain_ && a.code_ == b.code_ &&
           a.message_ == b.message_;
  }

 private:
  bool failed_ = false;
  int domain_ = kGeneric;
  int code_ = 0;
  std::string message_;
};

// Default text form of an error in log lines: its message, or "<nil>".
inline std::string LogText(const Error& e, bool /*plus*/) {
  return e ? e.message() : std::string("<nil>");
}

}  // namespace lib_util
