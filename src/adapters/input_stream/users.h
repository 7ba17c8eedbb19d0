// The users logged in through the input stream: who they are (User) and when
// they logged in, out and last interacted (IdEvent), by connection number in
// AllUsersMap.
//
// AllUsersMap is created empty before main runs (and on first use, whichever
// comes first) and lives for the whole process. It is shared run-time state
// with no lock of its own: code that shares it between threads guards it
// itself. The records are plain values.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "lib_util/record/record.h"
#include "lib_util/time/instant.h"

namespace input_stream {

struct User {
  int64_t UserId = 0;
  std::string Role;
  lib_util::Instant ExpiredTimeToken;

  friend bool operator==(const User&, const User&) = default;
};

CTL_RECORD(User,
           CTL_FIELD(UserId, "", ""),
           CTL_FIELD(Role, "", ""),
           CTL_FIELD(ExpiredTimeToken, "", ""));

struct IdEvent {
  input_stream::User User;
  lib_util::Instant TimeUserIsLogIn;
  lib_util::Instant TimeUserIsLogOut;
  lib_util::Instant LastInteraction;

  friend bool operator==(const IdEvent&, const IdEvent&) = default;
};

CTL_RECORD(IdEvent,
           CTL_FIELD(User, "", ""),
           CTL_FIELD(TimeUserIsLogIn, "", ""),
           CTL_FIELD(TimeUserIsLogOut, "", ""),
           CTL_FIELD(LastInteraction, "", ""));

// Logged-in users by number; empty at start.
std::map<int64_t, IdEvent>& AllUsersMap();

}  // namespace input_stream
