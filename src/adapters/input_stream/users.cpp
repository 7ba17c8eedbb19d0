#include "adapters/input_stream/users.h"

#include "lib_util/record/internal/codec.h"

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

// The encoding of each record of users.h, compiled here once (see
// lib_util/record/record.h).
template struct lib_util::record::Codec<input_stream::User>;
template struct lib_util::record::Codec<input_stream::IdEvent>;
