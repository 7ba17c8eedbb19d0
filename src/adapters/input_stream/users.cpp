#include "adapters/input_stream/users.h"

namespace input_stream {

std::map<int64_t, IdEvent>& AllUsersMap() {
  static std::map<int64_t, IdEvent> map;
  return map;
}

namespace {

// Package start-up: the map exists before main runs.
[[maybe_unused]] const bool kStarted = (AllUsersMap(), true);

}  // namespace

}  // namespace input_stream
