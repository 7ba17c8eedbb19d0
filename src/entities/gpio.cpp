#include "entities/gpio.h"

template lib_util::Error lib_util::record::ToBson(const entities::ModuleGPIO&, bson_t*);
template lib_util::Error lib_util::record::FromBson(const bson_t*, entities::ModuleGPIO&);
template nlohmann::ordered_json lib_util::record::ToJson(const entities::ModuleGPIO&);
template lib_util::Error lib_util::record::FromJson(const nlohmann::json&, entities::ModuleGPIO&);
template lib_util::Error lib_util::record::FromJson(const nlohmann::ordered_json&,
                                                    entities::ModuleGPIO&);
template std::string lib_util::record::ToText(const entities::ModuleGPIO&, bool);
