#include "lib_util/hardware/local_storage.h"

#include "lib_util/record/internal/codec.h"

// The encoding of each record of local_storage.h, compiled here once (see
// lib_util/record/record.h).
template struct lib_util::record::Codec<lib_util::hardware::LocalStorage>;
