#include "entities/events.h"

template lib_util::Error lib_util::record::ToBson(const entities::Event&, bson_t*);
template lib_util::Error lib_util::record::FromBson(const bson_t*, entities::Event&);
template nlohmann::ordered_json lib_util::record::ToJson(const entities::Event&);
template lib_util::Error lib_util::record::FromJson(const nlohmann::json&, entities::Event&);
template std::string lib_util::record::ToText(const entities::Event&, bool);
