/*
 * Compiles the BSON, JSON and log text conversions of Advice here, from the field table in its
 * header, including reading from JSON.
 */
#include "entities/advice.h"

template lib_util::Error lib_util::record::ToBson(const entities::Advice&, bson_t*);
template lib_util::Error lib_util::record::FromBson(const bson_t*, entities::Advice&);
template nlohmann::ordered_json lib_util::record::ToJson(const entities::Advice&);
template lib_util::Error lib_util::record::FromJson(const nlohmann::json&, entities::Advice&);
template std::string lib_util::record::ToText(const entities::Advice&, bool);
