#include "entities/measure_module.h"

template lib_util::Error lib_util::record::ToBson(const entities::ModuleMeasure&, bson_t*);
template lib_util::Error lib_util::record::FromBson(const bson_t*, entities::ModuleMeasure&);
template nlohmann::ordered_json lib_util::record::ToJson(const entities::ModuleMeasure&);
template lib_util::Error lib_util::record::FromJson(const nlohmann::json&,
                                                    entities::ModuleMeasure&);
template lib_util::Error lib_util::record::FromJson(const nlohmann::ordered_json&,
                                                    entities::ModuleMeasure&);
template std::string lib_util::record::ToText(const entities::ModuleMeasure&, bool);
