// ListOfBlackListedTokens: the black list of tokens kept for the controller's
// API, stored as the one document of "black_listed_tokens". A list never given
// a token is stored as null. A plain value; thread-safety as for any value.
#pragma once

#include <string>

#include "lib_util/record/record.h"
#include "lib_util/time/instant.h"

namespace entities {

struct ListOfBlackListedTokens {
  lib_util::record::List<std::string> Tokens;
  lib_util::Instant LastInteraction;  // kept with the list by its owner

  friend bool operator==(const ListOfBlackListedTokens&, const ListOfBlackListedTokens&) = default;
};

CTL_RECORD(ListOfBlackListedTokens,
           CTL_FIELD(Tokens, "tokens", "tokens"),
           CTL_FIELD(LastInteraction, "last_interaction", "last_interaction"));

}  // namespace entities
