// Fuzz driver of the generic map reader: the input is one BSON document read
// as an Any::Document. Check: what it reads is written, read and written
// again, and from the second writing on the bytes are a fixed point (values
// that hold nothing are left out when written, so the first writing may drop
// keys and close the gaps of arrays). The log text and JSON forms are made too,
// for the sanitizers.
#include <bson/bson.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>

#include "check.h"
#include "lib_util/record/any.h"

namespace {

namespace rec = lib_util::record;
using fuzz::Owned;
using fuzz::SameBytes;

// Writes `doc` into `out`; false when it cannot be written.
bool Write(const rec::Any::Document& doc, bson_t* out) {
  for (const auto& [key, value] : doc) {
    if (rec::AppendAny(out, key, value)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bson_t doc;
  if (!bson_init_static(&doc, data, size)) return 0;
  rec::Any::Document first;
  if (rec::DocumentFromBson(&doc, first)) return 0;
  rec::Any whole(first);
  (void)rec::LogText(whole, true);
  (void)rec::AnyToJson(whole).dump(-1, ' ', false,
                                   nlohmann::ordered_json::error_handler_t::replace);

  Owned written;
  if (!Write(first, &written.b)) return 0;
  rec::Any::Document second;
  FUZZ_CHECK(!rec::DocumentFromBson(&written.b, second), "the written document reads");
  Owned rewritten;
  FUZZ_CHECK(Write(second, &rewritten.b), "the document read back is written");
  rec::Any::Document third;
  FUZZ_CHECK(!rec::DocumentFromBson(&rewritten.b, third), "the rewritten document reads");
  Owned again;
  FUZZ_CHECK(Write(third, &again.b), "the document read again is written");
  FUZZ_CHECK(SameBytes(&rewritten.b, &again.b), "a written document reads back the same");
  return 0;
}
