#include "entities/events.h"

#include "lib_util/record/internal/codec.h"

// The encoding of each record of events.h, compiled here once (see
// lib_util/record/record.h).
template class lib_util::record::Codec<entities::ConfigChange>;
template class lib_util::record::Codec<entities::AlarmsOutput>;
template class lib_util::record::Codec<entities::LeakInfo>;
template class lib_util::record::Codec<entities::InternalEvent>;
template class lib_util::record::Codec<entities::ExtraInfo>;
template class lib_util::record::Codec<entities::Event>;
