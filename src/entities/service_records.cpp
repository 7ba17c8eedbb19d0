#include "entities/service_records.h"

template nlohmann::ordered_json lib_util::record::ToJson(const entities::Message&);
template lib_util::Error lib_util::record::FromJson(const nlohmann::json&, entities::Message&);
template std::string lib_util::record::ToText(const entities::Message&, bool);
template nlohmann::ordered_json lib_util::record::ToJson(const entities::CurrentConnectionStatus&);
template lib_util::Error lib_util::record::FromJson(const nlohmann::json&,
                                                    entities::CurrentConnectionStatus&);
template std::string lib_util::record::ToText(const entities::CurrentConnectionStatus&, bool);
template lib_util::Error lib_util::record::ToBson(const entities::RecalReappProgression&, bson_t*);
template lib_util::Error lib_util::record::FromBson(const bson_t*,
                                                    entities::RecalReappProgression&);
template nlohmann::ordered_json lib_util::record::ToJson(const entities::RecalReappProgression&);
template lib_util::Error lib_util::record::FromJson(const nlohmann::json&,
                                                    entities::RecalReappProgression&);
template std::string lib_util::record::ToText(const entities::RecalReappProgression&, bool);
