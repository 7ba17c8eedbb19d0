// Error: the result of an operation that can fail. Empty means success;
// otherwise it carries a message and, for errors that callers tell apart
// (named errors, driver and server errors), a domain and a code.
//
// Errors are values: returned beside results, never thrown across a module
// boundary. `if (err)` reads "if it failed", as `ok()` reads "if it succeeded".
// The type is [[nodiscard]]: a caller that means to drop a result says so with
// IgnoreError and the reason. Immutable once made; safe to copy between
// threads.
//
// Every named error of the library and every predicate that classifies an
// error is declared below, after the class.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

namespace lib_util {

class [[nodiscard]] Error {
 public:
  // Who made the error, so that callers can tell errors apart.
  enum Domain : int {
    kGeneric = 0,
    kNamed = 1,   // a named error of the library (below); code() tells which
    kDriver = 2,  // the MongoDB driver; driver_domain() and code() are the driver's
    kServer = 3,  // the server's answer; code() is the server's error code
  };

  Error() = default;
  // A failure with `message`; generic unless `domain` and `code` say otherwise.
  explicit Error(std::string message, Domain domain = kGeneric, int code = 0)
      : failed_(true), domain_(domain), code_(code), message_(std::move(message)) {}
  // A failure of the MongoDB driver: its error domain and its code within it.
  static Error Driver(std::string message, int driver_domain, int code) {
    Error e(std::move(message), kDriver, code);
    e.driver_domain_ = driver_domain;
    return e;
  }

  bool ok() const { return !failed_; }
  explicit operator bool() const { return failed_; }

  // The message; empty for success.
  const std::string& message() const { return message_; }
  Domain domain() const { return domain_; }
  // The driver's error domain for kDriver errors, 0 for every other domain.
  int driver_domain() const { return driver_domain_; }
  // The code within the domain (0 for generic errors and success).
  int code() const { return code_; }

  // The same error with `message` in place of its own (domain and codes kept).
  Error WithMessage(std::string message) const {
    Error e = *this;
    e.message_ = std::move(message);
    return e;
  }

  // Same failure: same domain, codes and message (two successes are equal).
  friend bool operator==(const Error& a, const Error& b) {
    return a.failed_ == b.failed_ && a.domain_ == b.domain_ &&
           a.driver_domain_ == b.driver_domain_ && a.code_ == b.code_ && a.message_ == b.message_;
  }

 private:
  bool failed_ = false;
  Domain domain_ = kGeneric;
  int driver_domain_ = 0;
  int code_ = 0;
  std::string message_;
};

// A value and the error of the operation that made it: a std::pair, so
// `.first`/`.second`, `std::tie` and `auto [value, err] = ...` read it, and
// [[nodiscard]], so a dropped result is a compile warning like a dropped Error.
template <class T, class E = Error>
struct [[nodiscard]] Result : std::pair<T, E> {
  using std::pair<T, E>::pair;
  Result() = default;
  Result(const std::pair<T, E>& p) : std::pair<T, E>(p) {}
  Result(std::pair<T, E>&& p) : std::pair<T, E>(std::move(p)) {}
};

// Several values and the error: a std::tuple<Ts..., Error>, [[nodiscard]].
template <class... Ts>
struct [[nodiscard]] ResultTuple : std::tuple<Ts..., Error> {
  using std::tuple<Ts..., Error>::tuple;
  ResultTuple() = default;
  ResultTuple(const std::tuple<Ts..., Error>& t) : std::tuple<Ts..., Error>(t) {}
  ResultTuple(std::tuple<Ts..., Error>&& t) : std::tuple<Ts..., Error>(std::move(t)) {}
};

// Drops a result on purpose. `why` says why the failure needs no handling;
// it is there for the reader and costs nothing.
inline void IgnoreError(const Error& /*err*/, std::string_view /*why*/) {}
// The same for a value and its error, both dropped.
template <class T, class E>
void IgnoreError(const Result<T, E>& /*result*/, std::string_view /*why*/) {}
template <class... Ts>
void IgnoreError(const ResultTuple<Ts...>& /*result*/, std::string_view /*why*/) {}

// Default text form of an error in log lines: its message, or "<nil>".
inline std::string LogText(const Error& e, bool /*plus*/) {
  return e ? e.message() : std::string("<nil>");
}

// ---- Named errors: one value each, compare with == or the predicate. ----

// Codes of the named errors (domain kNamed).
inline constexpr int kElementDoesNotExistsCode = 1;
inline constexpr int kNoDocumentsCode = 2;

// The not-found error of the device lookups: "Element does not exists".
inline Error ElementDoesNotExists() {
  return Error("Element does not exists", Error::kNamed, kElementDoesNotExistsCode);
}
inline bool IsElementDoesNotExists(const Error& e) {
  return e.domain() == Error::kNamed && e.code() == kElementDoesNotExistsCode;
}

// The error of a findOne that matched no document: "no documents in result".
inline Error ErrNoDocuments() {
  return Error("no documents in result", Error::kNamed, kNoDocumentsCode);
}
inline bool IsNoDocuments(const Error& e) {
  return e.domain() == Error::kNamed && e.code() == kNoDocumentsCode;
}

// ---- Classes of driver and server errors. ----

// The driver's error domains of a lost or unreachable server: the stream
// (connecting, reading, writing) and server selection. The driver's own
// values; the conversion of driver errors checks that they still match.
inline constexpr int kDriverStreamDomain = 2;
inline constexpr int kDriverServerSelectionDomain = 15;
// The server's code of a write refused by a unique index.
inline constexpr int kDuplicateKeyCode = 11000;

// True when the server could not be reached or the connection was lost
// (server selection or stream failure).
inline bool IsUnreachable(const Error& e) {
  return e.domain() == Error::kDriver && (e.driver_domain() == kDriverStreamDomain ||
                                          e.driver_domain() == kDriverServerSelectionDomain);
}
// True for a write refused because of a unique index.
inline bool IsDuplicateKey(const Error& e) {
  return e.domain() == Error::kServer && e.code() == kDuplicateKeyCode;
}

}  // namespace lib_util

// ResultTuple reads as the tuple it is (structured bindings, std::tie).
template <class... Ts>
struct std::tuple_size<lib_util::ResultTuple<Ts...>>
    : std::tuple_size<std::tuple<Ts..., lib_util::Error>> {};
template <std::size_t I, class... Ts>
struct std::tuple_element<I, lib_util::ResultTuple<Ts...>>
    : std::tuple_element<I, std::tuple<Ts..., lib_util::Error>> {};
