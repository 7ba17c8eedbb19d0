/*
 * Converts the any value to and from libbson elements, JSON values and log text. The outgoing
 * conversions visit the alternative held and call themselves again for lists and documents; the
 * incoming ones switch on the type tag of the source and build the matching alternative from the
 * bottom up. A value of a BSON type without an alternative travels as the bytes of a one-element
 * document, which is reopened as a read-only view each time it is needed. Writing a list or
 * document opens a child in libbson and closes it again even after an error, while reading hands a
 * depth down to bound the recursion.
 */
#include "lib_util/record/any.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "lib_util/log/value_text.h"
#include "lib_util/record/internal/codec_support.h"

namespace lib_util::record {
namespace {

// Merges one lambda per alternative into a single visitor for std::visit. Overload resolution
// prefers the exact parameter type, so an int64_t is not taken by the bool or double lambda.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

// An empty Fail becomes an empty Error, which tests as false, so callers can chain both with "if
// (auto err = ...)".
Error FromFail(detail::Fail f) { return f ? Error(f->reason) : Error(); }

// The element of a one-element document held as bytes.
bool ElementOf(const std::string& bytes, bson_t& view, bson_iter_t& it) {
  // The view borrows `bytes` without copying, so the string must outlive both `view` and `it`, and
  // the view needs no bson_destroy. Bytes that are no document, such as an empty string, give
  // false at the first step.
  return bson_init_static(&view, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) &&
         bson_iter_init(&it, &view) && bson_iter_next(&it);
}

// Stops at the first failure, leaving the earlier members already appended to `b`. A member that
// holds nothing adds no element: {a: nothing, b: 1} is written as {b: 1}.
Error AppendChildren(bson_t* b, const Any::Document& doc) {
  for (const auto& [k, v] : doc) {
    if (auto err = AppendAny(b, k, v)) return err;
  }
  return {};
}

// Levels of nested documents and arrays read at most. MongoDB stores no more
// than 100; the bound keeps a hostile document from exhausting the stack.
constexpr int kMaxDepth = 200;

// Declared ahead because ReadAt and ReadChildren call each other.
Error ReadAt(const bson_iter_t* it, Any& out, int depth);

// Appends to `out` without clearing it. Each level puts its own key in front of the error, so a
// failure at b inside a reads "key a: key b: ...".
Error ReadChildren(bson_iter_t* it, Any::Document& out, int depth) {
  while (bson_iter_next(it)) {
    Any v;
    if (auto err = ReadAt(it, v, depth)) {
      return Error("key " + std::string(bson_iter_key(it), bson_iter_key_len(it)) + ": " +
                   err.message());
    }
    // Members are kept in stored order, and a repeated key gives a repeated entry.
    out.emplace_back(std::string(bson_iter_key(it), bson_iter_key_len(it)), std::move(v));
  }
  // bson_iter_next answers false both at the end and on corrupt data; only err_off tells the two
  // apart. Without this check a damaged document would pass as a shorter one.
  if (it->err_off != 0) return Error("malformed document");
  return {};
}

template <class J>
Any FromJsonT(const J& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::boolean:
      return Any(j.template get<bool>());
    case nlohmann::json::value_t::number_integer:
      return Any(j.template get<int64_t>());
    case nlohmann::json::value_t::number_unsigned: {
      uint64_t u = j.template get<uint64_t>();
      // 9223372036854775807 still fits and stays whole; 9223372036854775808 becomes a float.
      // Floats of that size cannot hold every whole number, so 18446744073709551615 turns into
      // 18446744073709551616.
      if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        return Any(static_cast<double>(u));
      }
      return Any(static_cast<int64_t>(u));
    }
    case nlohmann::json::value_t::number_float:
      return Any(j.template get<double>());
    case nlohmann::json::value_t::string:
      return Any(j.template get<std::string>());
    case nlohmann::json::value_t::array: {
      Any::Array arr;
      for (const auto& item : j) arr.push_back(FromJsonT(item));
      return Any(std::move(arr));
    }
    case nlohmann::json::value_t::object: {
      Any::Document doc;
      for (const auto& [k, v] : j.items()) doc.emplace_back(k, FromJsonT(v));
      return Any(std::move(doc));
    }
    default:
      return Any();
  }
}

}  // namespace

// Copies the value out of the iterator's document, so that document may go away afterwards. If
// libbson refuses the append, bytes_ stays empty; type() then answers BSON_TYPE_EOD, AppendTo
// false and Json null.
Opaque::Opaque(const bson_iter_t* it) {
  bson_t one;
  bson_init(&one);
  if (bson_append_iter(&one, "", 0, it)) {
    bytes_.assign(reinterpret_cast<const char*>(bson_get_data(&one)), one.len);
  }
  // Must follow the copy above, since bson_get_data points into the buffer of `one`.
  bson_destroy(&one);
}

bson_type_t Opaque::type() const {
  bson_t view;
  bson_iter_t it;
  return ElementOf(bytes_, view, it) ? bson_iter_type(&it) : BSON_TYPE_EOD;
}

bool Opaque::AppendTo(bson_t* out, std::string_view key) const {
  bson_t view;
  bson_iter_t it;
  if (!ElementOf(bytes_, view, it)) return false;
  // libbson takes the length as an int and reads a negative one as "NUL-terminated", which a
  // string_view need not be.
  if (key.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
  return bson_append_iter(out, key.data(), static_cast<int>(key.size()), &it);
}

nlohmann::ordered_json Opaque::Json() const {
  bson_t view;
  bson_iter_t it;
  if (!ElementOf(bytes_, view, it)) return nullptr;
  // Handled before the Extended JSON route, which would give {"$oid": "..."} instead of the bare
  // text. The buffer holds 24 hex digits and the closing NUL.
  if (bson_iter_type(&it) == BSON_TYPE_OID) {
    char hex[25];
    bson_oid_to_string(bson_iter_oid(&it), hex);
    return std::string(hex);
  }
  size_t len = 0;
  char* text = bson_as_relaxed_extended_json(&view, &len);  // { "" : <value> }
  if (text == nullptr) return nullptr;
  // With exceptions off, a failed parse gives a discarded value, which is not an object, so the
  // check below turns it into null.
  auto doc = nlohmann::ordered_json::parse(text, text + len, nullptr, /*allow_exceptions=*/false);
  bson_free(text);
  if (!doc.is_object() || doc.size() != 1) return nullptr;
  return doc.begin().value();
}

std::string Opaque::Text() const {
  nlohmann::ordered_json j = Json();
  // Returned without the quotes that JsonText would put around it.
  if (j.is_string()) return j.get<std::string>();
  if (j.is_null()) return "<" + std::string(detail::BsonTypeName(type())) + ">";
  return JsonText(j);
}

// Scans from the front, so the first of several equal keys wins. The pointer leads into this value
// and is good only until the value is changed or destroyed.
const Any* Any::Find(std::string_view key) const {
  const auto* doc = get_if<Document>();
  if (doc == nullptr) return nullptr;
  for (const auto& [k, v] : *doc) {
    if (k == key) return &v;
  }
  return nullptr;
}

Error AppendAny(bson_t* b, std::string_view key, const Any& v) {
  return std::visit(
      Overload{
          [&](const std::monostate&) { return Error(); },
          [&](bool x) { return FromFail(detail::AppendBool(b, key, x)); },
          [&](int64_t x) { return FromFail(detail::AppendSigned(b, key, x, false)); },
          [&](double x) { return FromFail(detail::AppendDouble(b, key, x)); },
          [&](const std::string& x) { return FromFail(detail::AppendText(b, key, x)); },
          [&](const Instant& x) { return FromFail(detail::AppendMillis(b, key, x.UnixMillis())); },
          [&](const Any::Array& x) {
            // From BeginChild to EndChild the parent `b` must not be appended to directly; all
            // elements go through `child`.
            bson_t child;
            if (auto f = detail::BeginChild(b, key, true, &child)) return FromFail(f);
            Error err;
            uint32_t i = 0;
            for (const auto& item : x) {
              char buf[16];
              const char* idx;
              // libbson points idx at a constant string for small numbers and at buf for the
              // others, so the key must be taken from idx, never from buf. Ten digits and a NUL
              // are the most a uint32_t needs.
              size_t len = bson_uint32_to_string(i++, &idx, buf, sizeof buf);
              const std::string_view index(idx, len);
              // An element that holds nothing keeps its place as null: leaving
              // it out would leave a gap in the array's keys and shift every
              // later element down by one when read back.
              err = item.IsNothing() ? FromFail(detail::AppendNull(&child, index))
                                     : AppendAny(&child, index, item);
              // Leaves the loop rather than the lambda, so that EndChild still closes the child.
              // The element's error then takes precedence over one from closing.
              if (err) break;
            }
            Error end = FromFail(detail::EndChild(b, &child));
            return err ? err : end;
          },
          [&](const Any::Document& x) {
            bson_t child;
            if (auto f = detail::BeginChild(b, key, false, &child)) return FromFail(f);
            Error err = AppendChildren(&child, x);
            Error end = FromFail(detail::EndChild(b, &child));
            return err ? err : end;
          },
          [&](const Opaque& x) {
            if (x.AppendTo(b, key)) return Error();
            if (key.find('\0') != std::string_view::npos) {
              return Error("a key must not hold a NUL byte");
            }
            return Error("document too large");
          },
      },
      v.value());
}

Error ReadAny(const bson_iter_t* it, Any& out) { return ReadAt(it, out, 0); }

namespace {

Error ReadAt(const bson_iter_t* it, Any& out, int depth) {
  const bson_type_t type = bson_iter_type(it);
  // Only containers are refused here; a plain value at depth 200 still reads. From ReadAny the
  // outermost container has depth 0, so 200 nested ones read and the 201st fails.
  if ((type == BSON_TYPE_DOCUMENT || type == BSON_TYPE_ARRAY) && depth >= kMaxDepth) {
    return Error("documents nested more than " + std::to_string(kMaxDepth) + " levels deep");
  }
  switch (type) {
    case BSON_TYPE_NULL:
    case BSON_TYPE_UNDEFINED:
      out = Any();
      return {};
    case BSON_TYPE_BOOL:
      out = Any(bson_iter_bool(it));
      return {};
    case BSON_TYPE_INT32:
      // Widened to 64 bits; the stored width is not remembered.
      out = Any(int64_t{bson_iter_int32(it)});
      return {};
    case BSON_TYPE_INT64:
      out = Any(bson_iter_int64(it));
      return {};
    case BSON_TYPE_DOUBLE:
      out = Any(bson_iter_double(it));
      return {};
    case BSON_TYPE_UTF8: {
      uint32_t len = 0;
      const char* s = bson_iter_utf8(it, &len);
      // Built with the explicit length, so a text with a NUL byte inside is kept whole.
      out = Any(std::string(s, len));
      return {};
    }
    case BSON_TYPE_DATE_TIME:
      out = Any(Instant::FromUnixMillis(bson_iter_date_time(it)));
      return {};
    case BSON_TYPE_DOCUMENT: {
      bson_iter_t child;
      if (!bson_iter_recurse(it, &child)) return Error("malformed document");
      // Filled locally and moved into `out` only on success, so a failure leaves the caller's
      // value as it was.
      Any::Document doc;
      if (auto err = ReadChildren(&child, doc, depth + 1)) return err;
      out = Any(std::move(doc));
      return {};
    }
    case BSON_TYPE_ARRAY: {
      bson_iter_t child;
      if (!bson_iter_recurse(it, &child)) return Error("malformed array");
      // Reads the array as a document, then drops the keys. Stored order decides the positions:
      // elements under "0" and "2" land at 0 and 1.
      Any::Document items;
      if (auto err = ReadChildren(&child, items, depth + 1)) return err;
      Any::Array arr;
      arr.reserve(items.size());
      for (auto& [k, v] : items) arr.push_back(std::move(v));
      out = Any(std::move(arr));
      return {};
    }
    case BSON_TYPE_OID:
    case BSON_TYPE_BINARY:
    case BSON_TYPE_REGEX:
    case BSON_TYPE_DBPOINTER:
    case BSON_TYPE_CODE:
    case BSON_TYPE_SYMBOL:
    case BSON_TYPE_CODEWSCOPE:
    case BSON_TYPE_TIMESTAMP:
    case BSON_TYPE_DECIMAL128:
    case BSON_TYPE_MAXKEY:
    case BSON_TYPE_MINKEY:
      out = Any(Opaque(it));
      return {};
    default:
      return Error("cannot decode " + std::string(detail::BsonTypeName(type)) +
                   " into an any value");
  }
}

}  // namespace

// On failure `out` keeps the members read before the bad one. The top-level document itself does
// not count towards the nesting limit.
Error DocumentFromBson(const bson_t* doc, Any::Document& out) {
  out.clear();
  bson_iter_t it;
  if (!bson_iter_init(&it, doc)) return Error("cannot read a malformed document");
  return ReadChildren(&it, out, 0);
}

nlohmann::ordered_json AnyToJson(const Any& v) {
  using J = nlohmann::ordered_json;
  return std::visit(Overload{
                        [](const std::monostate&) { return J(nullptr); },
                        [](bool x) { return J(x); },
                        [](int64_t x) { return J(x); },
                        [](double x) { return J(x); },
                        [](const std::string& x) { return J(x); },
                        [](const Instant& x) { return J(x.RFC3339()); },
                        [](const Any::Array& x) {
                          J arr = J::array();
                          for (const auto& item : x) arr.push_back(AnyToJson(item));
                          return arr;
                        },
                        [](const Any::Document& x) {
                          J obj = J::object();
                          // Assigning by key means the last of several equal keys wins: a:1, a:2
                          // gives {"a":2}. A member that holds nothing appears as null here,
                          // though AppendAny leaves it out.
                          for (const auto& [k, item] : x) obj[k] = AnyToJson(item);
                          return obj;
                        },
                        [](const Opaque& x) { return x.Json(); },
                    },
                    v.value());
}

std::string JsonText(const nlohmann::ordered_json& j) {
  // Indent -1 keeps the text on one line, and false leaves non-ASCII characters unescaped. The
  // default error handler would throw on invalid UTF-8.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Any AnyFromJson(const nlohmann::json& j) { return FromJsonT(j); }
Any AnyFromJson(const nlohmann::ordered_json& j) { return FromJsonT(j); }

// Texts go in without quotes or escapes, for reading only: the list 1, nothing, "x" gives "[1
// <nil> x]", and a list holding "a b" looks the same as one holding "a" and "b".
std::string LogText(const Any& v, bool plus) {
  return std::visit(Overload{
                        [](const std::monostate&) { return std::string("<nil>"); },
                        [](bool x) { return std::string(x ? "true" : "false"); },
                        [](int64_t x) { return std::to_string(x); },
                        [](double x) { return lib_util::log::FloatText(x); },
                        [](const std::string& x) { return x; },
                        [&](const Instant& x) { return LogText(x, plus); },
                        [&](const Any::Array& x) {
                          std::string out = "[";
                          for (size_t i = 0; i < x.size(); ++i) {
                            if (i) out += ' ';
                            out += LogText(x[i], plus);
                          }
                          return out + "]";
                        },
                        [&](const Any::Document& x) {
                          std::string out = "map[";
                          for (size_t i = 0; i < x.size(); ++i) {
                            if (i) out += ' ';
                            out += x[i].first + ":" + LogText(x[i].second, plus);
                          }
                          return out + "]";
                        },
                        [](const Opaque& x) { return x.Text(); },
                    },
                    v.value());
}

}  // namespace lib_util::record
