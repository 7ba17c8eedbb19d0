#include "entities/energy.h"

#include "lib_util/record/internal/codec.h"

// The encoding of each record of energy.h, compiled here once (see
// lib_util/record/record.h).
template struct lib_util::record::Codec<entities::EngineConnection>;
template struct lib_util::record::Codec<entities::ModuleEnergy>;
