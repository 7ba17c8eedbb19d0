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

// Compiled once, in tokens.cpp.
extern template lib_util::Error lib_util::record::ToBson(const entities::ListOfBlackListedTokens&,
                                                         bson_t*);
extern template lib_util::Error lib_util::record::FromBson(const bson_t*,
                                                           entities::ListOfBlackListedTokens&);
extern template nlohmann::ordered_json lib_util::record::ToJson(
    const entities::ListOfBlackListedTokens&);
extern template lib_util::Error lib_util::record::FromJson(const nlohmann::json&,
                                                           entities::ListOfBlackListedTokens&);
extern template std::string lib_util::record::ToText(const entities::ListOfBlackListedTokens&,
                                                     bool);
