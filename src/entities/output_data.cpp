#include "entities/output_data.h"

#include "lib_util/record/internal/codec.h"

// The encoding of each record of output_data.h, compiled here once (see
// lib_util/record/record.h).
template class lib_util::record::Codec<entities::Phase>;
template class lib_util::record::Codec<entities::EnergyMeasure>;
template class lib_util::record::Codec<entities::BaseOutputData>;
template class lib_util::record::Codec<entities::OutputDataUnit>;
template class lib_util::record::Codec<entities::AverageOutputDataUnit>;
