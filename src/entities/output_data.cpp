#include "entities/output_data.h"

#include "lib_util/record/internal/codec.h"

// The encoding of each record of output_data.h, compiled here once (see
// lib_util/record/record.h).
template struct lib_util::record::Codec<entities::Phase>;
template struct lib_util::record::Codec<entities::EnergyMeasure>;
template struct lib_util::record::Codec<entities::BaseOutputData>;
template struct lib_util::record::Codec<entities::OutputDataUnit>;
template struct lib_util::record::Codec<entities::AverageOutputDataUnit>;
