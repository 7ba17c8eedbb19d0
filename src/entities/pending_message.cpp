#include "entities/pending_message.h"

template lib_util::Error lib_util::record::ToBson(const entities::PendingMessage&, bson_t*);
template lib_util::Error lib_util::record::FromBson(const bson_t*, entities::PendingMessage&);
template nlohmann::ordered_json lib_util::record::ToJson(const entities::PendingMessage&);
template std::string lib_util::record::ToText(const entities::PendingMessage&, bool);
