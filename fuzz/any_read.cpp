// Fuzz driver of the generic map reader: the input is one BSON document read
// as an Any::Document. Checks: what it reads is written, and
// - every array written has the keys "0", "1", ... in order, with no gap;
// - the written document reads back as what was read, except that members of
//   documents that hold nothing (a null or undefined member) are left out
//   when written; an element of an array that holds nothing keeps its place;
// - from the second writing on the bytes are a fixed point.
// The log text and JSON forms are made too, for the sanitizers.
#include <bson/bson.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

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

// Whether every array under `it` (the elements after it, recursively) has the
// keys "0", "1", ... in order. `array`: the elements are those of an array.
bool NoGap(bson_iter_t* it, bool array) {
  uint32_t index = 0;
  while (bson_iter_next(it)) {
    if (array && std::string(bson_iter_key(it)) != std::to_string(index++)) return false;
    if (BSON_ITER_HOLDS_ARRAY(it) || BSON_ITER_HOLDS_DOCUMENT(it)) {
      bson_iter_t child;
      if (!bson_iter_recurse(it, &child) || !NoGap(&child, BSON_ITER_HOLDS_ARRAY(it))) {
        return false;
      }
    }
  }
  return true;
}

bool NoGap(const bson_t* doc) {
  bson_iter_t it;
  return bson_iter_init(&it, doc) && NoGap(&it, false);
}

bool Kept(const rec::Any& read, const rec::Any& back);

// `back` is `read` without its members that hold nothing.
bool KeptMembers(const rec::Any::Document& read, const rec::Any::Document& back) {
  std::size_t j = 0;
  for (const auto& [key, value] : read) {
    if (value.IsNothing()) continue;
    if (j == back.size() || back[j].first != key || !Kept(value, back[j].second)) return false;
    ++j;
  }
  return j == back.size();
}

// `back`, read from what `read` was written as, is `read` (a float compared by
// its bits, so that a NaN equals itself), save the members left out.
bool Kept(const rec::Any& read, const rec::Any& back) {
  if (const auto* doc = read.get_if<rec::Any::Document>()) {
    const auto* other = back.get_if<rec::Any::Document>();
    return other != nullptr && KeptMembers(*doc, *other);
  }
  if (const auto* arr = read.get_if<rec::Any::Array>()) {
    const auto* other = back.get_if<rec::Any::Array>();
    if (other == nullptr || other->size() != arr->size()) return false;
    for (std::size_t i = 0; i < arr->size(); ++i) {
      if (!Kept((*arr)[i], (*other)[i])) return false;
    }
    return true;
  }
  if (const double* d = read.get_if<double>()) {
    const double* other = back.get_if<double>();
    return other != nullptr && std::bit_cast<uint64_t>(*d) == std::bit_cast<uint64_t>(*other);
  }
  return read == back;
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
  FUZZ_CHECK(NoGap(written.get()), "no written array has a gap");
  rec::Any::Document second;
  FUZZ_CHECK(!rec::DocumentFromBson(written.get(), second), "the written document reads");
  FUZZ_CHECK(KeptMembers(first, second), "the written document reads back as it was read");
  BsonDoc rewritten;
  FUZZ_CHECK(Write(second, rewritten.get()), "the document read back is written");
  rec::Any::Document third;
  FUZZ_CHECK(!rec::DocumentFromBson(rewritten.get(), third), "the rewritten document reads");
  BsonDoc again;
  FUZZ_CHECK(Write(third, again.get()), "the document read again is written");
  FUZZ_CHECK(SameBytes(rewritten.get(), again.get()), "a written document reads back the same");
  return 0;
}
