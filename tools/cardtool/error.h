// Error: the outcome of a cardtool step that can fail. Empty means success;
// otherwise it carries the text shown to the operator. A plain value, safe to
// copy. [[nodiscard]]: a step whose failure needs no handling says so.
#pragma once

#include <string>
#include <utility>

namespace cardtool {

class [[nodiscard]] Error {
 public:
  Error() = default;
  explicit Error(std::string text) : failed_(true), text_(std::move(text)) {}

  explicit operator bool() const { return failed_; }
  // The error text; empty for success.
  const std::string& text() const { return text_; }

 private:
  bool failed_ = false;
  std::string text_;
};

// A value and the error of the step that made it; [[nodiscard]] like Error.
template <class T>
struct [[nodiscard]] Result : std::pair<T, Error> {
  using std::pair<T, Error>::pair;
};

}  // namespace cardtool
