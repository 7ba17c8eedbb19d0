#include "entities/energy.h"

#include "lib_util/record/internal/codec.h"

// The encoding of each record of energy.h, compiled here once (see
// lib_util/record/record.h).
template class lib_util::record::Codec<entities::EngineConnection>;
template class lib_util::record::Codec<entities::ModuleEnergy>;
