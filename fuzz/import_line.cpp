// Fuzz driver of the import's line reading: the input is a file's content,
// cut into lines as the import reads them (each with its line end), each line
// through the blank-line test and the line parser (ejson.h).
// Check: a line that reads gives a document whose relaxed Extended JSON, when
// it can be written, reads back to a document written as the very same text.
// Documents with a key that begins with "$" are left out of that check: such
// a key may be read as a type wrapper, an ambiguity of the format that the
// stores never meet, since they refuse such keys.
#include <bson/bson.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "adapters/data_save/collection_transfer/ejson.h"
#include "check.h"

namespace {

namespace transfer = data_save::transfer;

bool HasDollarKey(const bson_t* doc) {
  bson_iter_t it;
  if (!bson_iter_init(&it, doc)) return false;
  while (bson_iter_next(&it)) {
    if (bson_iter_key(&it)[0] == '$') return true;
    if (BSON_ITER_HOLDS_DOCUMENT(&it) || BSON_ITER_HOLDS_ARRAY(&it)) {
      uint32_t len = 0;
      const uint8_t* data = nullptr;
      if (BSON_ITER_HOLDS_DOCUMENT(&it)) {
        bson_iter_document(&it, &len, &data);
      } else {
        bson_iter_array(&it, &len, &data);
      }
      bson_t child;
      if (bson_init_static(&child, data, len) && HasDollarKey(&child)) return true;
    }
  }
  return false;
}

void OneLine(std::string_view line) {
  if (transfer::IsBlankLine(line)) return;
  auto [doc, err] = transfer::ParseJsonLine(line);
  if (err || HasDollarKey(doc.view())) return;
  std::string written;
  if (transfer::AppendRelaxedJson(doc.view(), written)) return;
  auto [again, again_err] = transfer::ParseJsonLine(written);
  FUZZ_CHECK(!again_err, written.c_str());
  std::string rewritten;
  FUZZ_CHECK(!transfer::AppendRelaxedJson(again.view(), rewritten), written.c_str());
  FUZZ_CHECK(rewritten == written, written.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  std::string_view data(reinterpret_cast<const char*>(bytes), size);
  while (!data.empty()) {
    std::size_t nl = data.find('\n');
    std::size_t len = nl == std::string_view::npos ? data.size() : nl + 1;
    OneLine(data.substr(0, len));
    data.remove_prefix(len);
  }
  return 0;
}
