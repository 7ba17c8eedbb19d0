#include "entities/gpio.h"

#include "lib_util/record/internal/codec.h"

// The encoding of each record of gpio.h, compiled here once (see
// lib_util/record/record.h).
template struct lib_util::record::Codec<entities::GpioInputData>;
template struct lib_util::record::Codec<entities::GpioOutputData>;
template struct lib_util::record::Codec<entities::AssociatedInput>;
template struct lib_util::record::Codec<entities::AssociatedOutput>;
template struct lib_util::record::Codec<entities::ModuleGPIO>;
