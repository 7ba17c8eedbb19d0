#include "entities/gauge.h"

template lib_util::Error lib_util::record::ToBson(const entities::GaugeOffset&, bson_t*);
template lib_util::Error lib_util::record::FromBson(const bson_t*, entities::GaugeOffset&);
template nlohmann::ordered_json lib_util::record::ToJson(const entities::GaugeOffset&);
template lib_util::Error lib_util::record::FromJson(const nlohmann::json&, entities::GaugeOffset&);
template std::string lib_util::record::ToText(const entities::GaugeOffset&, bool);
template lib_util::Error lib_util::record::ToBson(const entities::GaugeCalibre&, bson_t*);
template lib_util::Error lib_util::record::FromBson(const bson_t*, entities::GaugeCalibre&);
template nlohmann::ordered_json lib_util::record::ToJson(const entities::GaugeCalibre&);
template lib_util::Error lib_util::record::FromJson(const nlohmann::json&,
                                                    entities::GaugeCalibre&);
template std::string lib_util::record::ToText(const entities::GaugeCalibre&, bool);
