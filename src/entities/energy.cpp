#include "entities/energy.h"

template lib_util::Error lib_util::record::ToBson(const entities::ModuleEnergy&, bson_t*);
template lib_util::Error lib_util::record::FromBson(const bson_t*, entities::ModuleEnergy&);
template nlohmann::ordered_json lib_util::record::ToJson(const entities::ModuleEnergy&);
template lib_util::Error lib_util::record::FromJson(const nlohmann::json&,
                                                    entities::ModuleEnergy&);
template lib_util::Error lib_util::record::FromJson(const nlohmann::ordered_json&,
                                                    entities::ModuleEnergy&);
template std::string lib_util::record::ToText(const entities::ModuleEnergy&, bool);
