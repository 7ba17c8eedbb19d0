#include "entities/service_records.h"

#include "lib_util/record/internal/codec.h"

// The encoding of each record of service_records.h, compiled here once (see
// lib_util/record/record.h).
template struct lib_util::record::Codec<entities::Message>;
template struct lib_util::record::Codec<entities::CurrentConnectionStatus>;
template struct lib_util::record::Codec<entities::RecalReappProgression>;
