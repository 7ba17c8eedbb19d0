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

#include "adapters/data_save/mongo/bson_doc.h"
#include "check.h"
#include "lib_util/record/any.h"

namespace {

namespace rec = lib_util::record;
using data_save::mongo::BsonDoc;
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
  (void)rec::AnyToJson(whole).dump(
      -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);

  BsonDoc written;
  if (!Write(first, written.get())) return 0;
  rec::Any::Document second;
  FUZZ_CHECK(!rec::DocumentFromBson(written.get(), second), "the written document reads");
  BsonDoc rewritten;
  FUZZ_CHECK(Write(second, rewritten.get()), "the document read back is written");
  rec::Any::Document third;
  FUZZ_CHECK(!rec::DocumentFromBson(rewritten.get(), third), "the rewritten document reads");
  BsonDoc again;
  FUZZ_CHECK(Write(third, again.get()), "the document read again is written");
  FUZZ_CHECK(SameBytes(rewritten.get(), again.get()), "a written document reads back the same");
  return 0;
}
