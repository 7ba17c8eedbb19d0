// The definitions of Codec<R>'s operations (declared, with their contract, in
// record.h). Include this header only where a record's instantiation line is
// written, or in a file that encodes a record of its own: it brings in the
// whole engine, libbson and nlohmann/json.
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

#include <bson/bson.h>

#include <nlohmann/json.hpp>
#include <string>

#include "lib_util/record/internal/bson_read.h"
#include "lib_util/record/internal/bson_write.h"
#include "lib_util/record/internal/json_read.h"
#include "lib_util/record/internal/json_write.h"
#include "lib_util/record/internal/log_text.h"
#include "lib_util/record/internal/table_checks.h"
#include "lib_util/record/record.h"

namespace lib_util::record {

namespace detail {

template <class J, class R>
Error FromJsonObject(const J& j, R& rec) {
  rec = R{};
  if (!j.is_object()) {
    if (j.is_null()) return {};
    return Error("json: cannot read " + JsonTypeName(j) + " as a record");
  }
  if (Fail f = JsonReadFields(j, rec)) {
    return Error("json: error reading key " + f->path + ": " + f->reason);
  }
  return {};
}

}  // namespace detail

template <class R>
Error Codec<R>::ToBson(const R& rec, bson_t* out) {
  static_assert(detail::CheckTable<R>());
  if (detail::Fail f = detail::WriteFields(rec, out)) {
    return Error("error encoding key " + f->path + ": " + f->reason);
  }
  return {};
}

template <class R>
Error Codec<R>::FromBson(const bson_t* doc, R& rec) {
  static_assert(detail::CheckTable<R>());
  rec = R{};
  bson_iter_t it;
  if (!bson_iter_init(&it, doc)) return Error("cannot read a malformed document");
  if (detail::Fail f = detail::ReadDocument(&it, rec)) {
    if (f->path.empty()) return Error(f->reason);
    return Error("error decoding key " + f->path + ": " + f->reason);
  }
  return {};
}

template <class R>
nlohmann::ordered_json Codec<R>::ToJson(const R& rec) {
  static_assert(detail::CheckTable<R>());
  nlohmann::ordered_json obj = nlohmann::ordered_json::object();
  detail::JsonFields(rec, obj);
  return obj;
}

template <class R>
Error Codec<R>::FromJson(const nlohmann::json& j, R& rec) {
  static_assert(detail::CheckTable<R>());
  return detail::FromJsonObject(j, rec);
}

template <class R>
Error Codec<R>::FromJson(const nlohmann::ordered_json& j, R& rec) {
  static_assert(detail::CheckTable<R>());
  return detail::FromJsonObject(j, rec);
}

template <class R>
std::string Codec<R>::ToText(const R& rec, bool plus) {
  static_assert(detail::CheckTable<R>());
  return detail::RecordText(rec, plus);
}

}  // namespace lib_util::record
