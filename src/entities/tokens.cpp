/*
 * Emits the BSON, JSON and text conversions of the token black list in this translation unit. Both
 * readers fill a list the caller owns and return an Error; ToJson and ToText return their result
 * directly.
 */
#include "entities/tokens.h"

template lib_util::Error lib_util::record::ToBson(const entities::ListOfBlackListedTokens&,
                                                  bson_t*);
template lib_util::Error lib_util::record::FromBson(const bson_t*,
                                                    entities::ListOfBlackListedTokens&);
template nlohmann::ordered_json lib_util::record::ToJson(const entities::ListOfBlackListedTokens&);
template lib_util::Error lib_util::record::FromJson(const nlohmann::json&,
                                                    entities::ListOfBlackListedTokens&);
template std::string lib_util::record::ToText(const entities::ListOfBlackListedTokens&, bool);
