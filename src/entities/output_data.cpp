#include "entities/output_data.h"

template lib_util::Error lib_util::record::ToBson(const entities::OutputDataUnit&, bson_t*);
template lib_util::Error lib_util::record::FromBson(const bson_t*, entities::OutputDataUnit&);
template nlohmann::ordered_json lib_util::record::ToJson(const entities::OutputDataUnit&);
template lib_util::Error lib_util::record::FromJson(const nlohmann::json&,
                                                    entities::OutputDataUnit&);
template std::string lib_util::record::ToText(const entities::OutputDataUnit&, bool);
template lib_util::Error lib_util::record::ToBson(const entities::AverageOutputDataUnit&, bson_t*);
template lib_util::Error lib_util::record::FromBson(const bson_t*,
                                                    entities::AverageOutputDataUnit&);
template nlohmann::ordered_json lib_util::record::ToJson(const entities::AverageOutputDataUnit&);
template lib_util::Error lib_util::record::FromJson(const nlohmann::json&,
                                                    entities::AverageOutputDataUnit&);
template std::string lib_util::record::ToText(const entities::AverageOutputDataUnit&, bool);
