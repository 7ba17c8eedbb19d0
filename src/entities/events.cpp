#include "entities/events.h"

#include "lib_util/record/internal/codec.h"

// The encoding of each record of events.h, compiled here once (see
// lib_util/record/record.h).
template struct lib_util::record::Codec<entities::ConfigChange>;
template struct lib_util::record::Codec<entities::AlarmsOutput>;
template struct lib_util::record::Codec<entities::LeakInfo>;
template struct lib_util::record::Codec<entities::InternalEvent>;
template struct lib_util::record::Codec<entities::ExtraInfo>;
template struct lib_util::record::Codec<entities::Event>;
