#include "entities/gauge.h"

#include "lib_util/record/internal/codec.h"

// The encoding of each record of gauge.h, compiled here once (see
// lib_util/record/record.h).
template struct lib_util::record::Codec<entities::GaugeOffset>;
template struct lib_util::record::Codec<entities::GaugeCalibre>;
