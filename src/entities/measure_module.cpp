#include "entities/measure_module.h"

#include "lib_util/record/internal/codec.h"

// The encoding of each record of measure_module.h, compiled here once (see
// lib_util/record/record.h).
template struct lib_util::record::Codec<entities::AssociatedTemp>;
template struct lib_util::record::Codec<entities::ModuleMeasure>;
