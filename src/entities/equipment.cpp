/*
 * Explicitly instantiates the record conversions of Equipment; JSON is written in key order as
 * ordered_json but read here from plain nlohmann::json.
 */
#include "entities/equipment.h"

template lib_util::Error lib_util::record::ToBson(const entities::Equipment&, bson_t*);
template lib_util::Error lib_util::record::FromBson(const bson_t*, entities::Equipment&);
template nlohmann::ordered_json lib_util::record::ToJson(const entities::Equipment&);
template lib_util::Error lib_util::record::FromJson(const nlohmann::json&, entities::Equipment&);
template std::string lib_util::record::ToText(const entities::Equipment&, bool);
