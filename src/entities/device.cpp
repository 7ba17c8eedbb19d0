/*
 * Explicitly instantiates the record conversions of Device, to and from BSON and JSON and to text,
 * for other translation units to link against.
 */
#include "entities/device.h"

template lib_util::Error lib_util::record::ToBson(const entities::Device&, bson_t*);
template lib_util::Error lib_util::record::FromBson(const bson_t*, entities::Device&);
template nlohmann::ordered_json lib_util::record::ToJson(const entities::Device&);
template lib_util::Error lib_util::record::FromJson(const nlohmann::json&, entities::Device&);
// nlohmann::ordered_json is a separate type from nlohmann::json, so reading from it needs its own
// instantiation.
template lib_util::Error lib_util::record::FromJson(const nlohmann::ordered_json&,
                                                    entities::Device&);
template std::string lib_util::record::ToText(const entities::Device&, bool);
