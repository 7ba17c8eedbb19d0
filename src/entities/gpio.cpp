#include "entities/gpio.h"

#include "lib_util/record/internal/codec.h"

// The encoding of each record of gpio.h, compiled here once (see
// lib_util/record/record.h).
template class lib_util::record::Codec<entities::GpioInputData>;
template class lib_util::record::Codec<entities::GpioOutputData>;
template class lib_util::record::Codec<entities::AssociatedInput>;
template class lib_util::record::Codec<entities::AssociatedOutput>;
template class lib_util::record::Codec<entities::ModuleGPIO>;
