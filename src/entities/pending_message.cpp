#include "entities/pending_message.h"

#include "lib_util/record/internal/codec.h"

// The encoding of each record of pending_message.h, compiled here once (see
// lib_util/record/record.h).
template struct lib_util::record::Codec<entities::PendingMessage>;
