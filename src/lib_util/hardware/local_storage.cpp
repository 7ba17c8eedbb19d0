#include "lib_util/hardware/local_storage.h"

template lib_util::Error lib_util::record::ToBson(const lib_util::hardware::LocalStorage&,
                                                  bson_t*);
template lib_util::Error lib_util::record::FromBson(const bson_t*,
                                                    lib_util::hardware::LocalStorage&);
template nlohmann::ordered_json lib_util::record::ToJson(const lib_util::hardware::LocalStorage&);
template lib_util::Error lib_util::record::FromJson(const nlohmann::json&,
                                                    lib_util::hardware::LocalStorage&);
template std::string lib_util::record::ToText(const lib_util::hardware::LocalStorage&, bool);
