// The definitions of all of Codec<R>'s operations (declared, with their
// contract, in record.h). Include this header only where a record's
// instantiation line is written, or in a file that encodes a record of its
// own: it brings in the whole engine, libbson and nlohmann/json. A file that
// needs one operation for a record of its own may include just that part
// (e.g. bson_read.h for FromBson).
//
// The engine in parts, each a header of its own:
//   walk.h          field types, the walk over a table, empty and enum rules
//   table_checks.h  compile-time checks of a table
//   bson_write.h    record -> BSON document
//   bson_read.h     BSON document -> record (strict)
//   json_write.h    record -> JSON
//   json_read.h     JSON -> record (lenient)
//   log_text.h      record -> log text
// and the element-level conversions they share, compiled once, in
// codec_support.h/.cpp.
#pragma once

#include "lib_util/record/internal/bson_read.h"
#include "lib_util/record/internal/bson_write.h"
#include "lib_util/record/internal/json_read.h"
#include "lib_util/record/internal/json_write.h"
#include "lib_util/record/internal/log_text.h"
#include "lib_util/record/internal/table_checks.h"
#include "lib_util/record/record.h"

// record.h declares bson_t without <bson/bson.h>: its alignment must be libbson's.
static_assert(alignof(bson_t) == 128, "bson_t as declared in record.h differs from libbson's");
