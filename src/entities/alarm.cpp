/*
 * Compiles the conversions of Alarm here: BSON both ways, JSON and text for writing only.
 */
#include "entities/alarm.h"

template lib_util::Error lib_util::record::ToBson(const entities::Alarm&, bson_t*);
template lib_util::Error lib_util::record::FromBson(const bson_t*, entities::Alarm&);
template nlohmann::ordered_json lib_util::record::ToJson(const entities::Alarm&);
template std::string lib_util::record::ToText(const entities::Alarm&, bool);
