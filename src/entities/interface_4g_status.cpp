#include "entities/interface_4g_status.h"

template nlohmann::ordered_json lib_util::record::ToJson(const interface_4g::Interface4GStatus&);
template lib_util::Error lib_util::record::FromJson(const nlohmann::json&,
                                                    interface_4g::Interface4GStatus&);
template std::string lib_util::record::ToText(const interface_4g::Interface4GStatus&, bool);
