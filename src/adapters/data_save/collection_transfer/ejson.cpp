#include "adapters/data_save/collection_transfer/ejson.h"

#include <charconv>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "lib_util/time/instant.h"

namespace data_save::transfer {
namespace {

using lib_util::Error;

// 9999-12-31T23:59:59.999Z: the last instant a four-digit year can write.
constexpr int64_t kLastIsoMillis = 253402300799999;

void AppendEscaped(std::string& out, const char* s, size_t len) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (size_t i = 0; i < len; ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

// A BSON text as a JSON string; refused when it is not UTF-8 (JSON cannot
// carry it). Embedded NULs are written as \u0000.
Error AppendText(std::string& out, const char* s, size_t len) {
  if (!bson_utf8_validate(s, len, true)) return Error("a text is not valid UTF-8");
  AppendEscaped(out, s, len);
  return {};
}

void AppendDouble(std::string& out, double d) {
  if (std::isnan(d)) {
    out += R"({"$numberDouble":"NaN"})";
  } else if (std::isinf(d)) {
    out += d > 0 ? R"({"$numberDouble":"Infinity"})" : R"({"$numberDouble":"-Infinity"})";
  } else {
    char buf[40];
    auto res = std::to_chars(buf, buf + sizeof buf, d);  // shortest text that reads back
    std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
    out += text;
    // A whole number must still read back as a double, not an integer.
    if (text.find_first_of(".eE") == std::string_view::npos) out += ".0";
  }
}

void AppendDate(std::string& out, int64_t ms) {
  if (ms < 0 || ms > kLastIsoMillis) {
    out += R"({"$date":{"$numberLong":")" + std::to_string(ms) + "\"}}";
    return;
  }
  using namespace std::chrono;
  sys_time<milliseconds> tp{milliseconds(ms)};
  auto day = floor<days>(tp);
  year_month_day ymd{day};
  hh_mm_ss<milliseconds> hms{tp - day};
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d", int(ymd.year()),
                        unsigned(ymd.month()), unsigned(ymd.day()), int(hms.hours().count()),
                        int(hms.minutes().count()), int(hms.seconds().count()));
  std::string text(buf, static_cast<size_t>(n));
  if (auto frac = hms.subseconds().count(); frac != 0) {
    std::snprintf(buf, sizeof buf, ".%03d", int(frac));
    text += buf;
  }
  out += R"({"$date":")" + text + "Z\"}";
}

void AppendBase64(std::string& out, const uint8_t* data, uint32_t len) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  uint32_t i = 0;
  for (; i + 2 < len; i += 3) {
    uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (i < len) {
    uint32_t v = uint32_t{data[i]} << 16;
    if (i + 1 < len) v |= uint32_t{data[i + 1]} << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < len ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
}

void AppendOid(std::string& out, const bson_oid_t* oid) {
  char hex[25];
  bson_oid_to_string(oid, hex);
  out += R"({"$oid":")";
  out += hex;
  out += "\"}";
}

Error AppendElements(bson_iter_t* it, bool array, std::string& out);

Error AppendNested(const uint8_t* data, uint32_t len, bool array, std::string& out) {
  bson_t child;
  bson_iter_t it;
  if (!bson_init_static(&child, data, len) || !bson_iter_init(&it, &child)) {
    return Error("a document does not read");
  }
  return AppendElements(&it, array, out);
}

Error AppendValue(const bson_iter_t* it, std::string& out) {
  uint32_t len = 0;
  switch (bson_iter_type(it)) {
    case BSON_TYPE_DOUBLE: AppendDouble(out, bson_iter_double(it)); return {};
    case BSON_TYPE_UTF8: {
      const char* s = bson_iter_utf8(it, &len);
      return AppendText(out, s, len);
    }
    case BSON_TYPE_DOCUMENT:
    case BSON_TYPE_ARRAY: {
      const uint8_t* data = nullptr;
      bool array = bson_iter_type(it) == BSON_TYPE_ARRAY;
      if (array) {
        bson_iter_array(it, &len, &data);
      } else {
        bson_iter_document(it, &len, &data);
      }
      return AppendNested(data, len, array, out);
    }
    case BSON_TYPE_BINARY: {
      bson_subtype_t subtype;
      const uint8_t* data = nullptr;
      bson_iter_binary(it, &subtype, &len, &data);
      char sub[8];
      std::snprintf(sub, sizeof sub, "%02x", static_cast<unsigned>(subtype) & 0xFF);
      out += R"({"$binary":{"base64":")";
      AppendBase64(out, data, len);
      out += R"(","subType":")";
      out += sub;
      out += "\"}}";
      return {};
    }
    case BSON_TYPE_UNDEFINED: out += R"({"$undefined":true})"; return {};
    case BSON_TYPE_OID: AppendOid(out, bson_iter_oid(it)); return {};
    case BSON_TYPE_BOOL: out += bson_iter_bool(it) ? "true" : "false"; return {};
    case BSON_TYPE_DATE_TIME: AppendDate(out, bson_iter_date_time(it)); return {};
    case BSON_TYPE_NULL: out += "null"; return {};
    case BSON_TYPE_REGEX: {
      const char* options = nullptr;
      const char* pattern = bson_iter_regex(it, &options);
      out += R"({"$regularExpression":{"pattern":)";
      if (auto err = AppendText(out, pattern, std::strlen(pattern))) return err;
      out += R"(,"options":)";
      if (auto err = AppendText(out, options, std::strlen(options))) return err;
      out += "}}";
      return {};
    }
    case BSON_TYPE_DBPOINTER: {
      const char* coll = nullptr;
      const bson_oid_t* oid = nullptr;
      bson_iter_dbpointer(it, &len, &coll, &oid);
      out += R"({"$dbPointer":{"$ref":)";
      if (auto err = AppendText(out, coll, len)) return err;
      out += R"(,"$id":)";
      AppendOid(out, oid);
      out += "}}";
      return {};
    }
    case BSON_TYPE_CODE: {
      const char* code = bson_iter_code(it, &len);
      out += R"({"$code":)";
      if (auto err = AppendText(out, code, len)) return err;
      out += "}";
      return {};
    }
    case BSON_TYPE_SYMBOL: {
      const char* symbol = bson_iter_symbol(it, &len);
      out += R"({"$symbol":)";
      if (auto err = AppendText(out, symbol, len)) return err;
      out += "}";
      return {};
    }
    case BSON_TYPE_CODEWSCOPE: {
      uint32_t scope_len = 0;
      const uint8_t* scope = nullptr;
      const char* code = bson_iter_codewscope(it, &len, &scope_len, &scope);
      out += R"({"$code":)";
      if (auto err = AppendText(out, code, len)) return err;
      out += R"(,"$scope":)";
      if (auto err = AppendNested(scope, scope_len, false, out)) return err;
      out += "}";
      return {};
    }
    case BSON_TYPE_INT32: out += std::to_string(bson_iter_int32(it)); return {};
    case BSON_TYPE_TIMESTAMP: {
      uint32_t t = 0, i = 0;
      bson_iter_timestamp(it, &t, &i);
      out += R"({"$timestamp":{"t":)" + std::to_string(t) + R"(,"i":)" + std::to_string(i) + "}}";
      return {};
    }
    case BSON_TYPE_INT64: out += std::to_string(bson_iter_int64(it)); return {};
    case BSON_TYPE_DECIMAL128: {
      bson_decimal128_t dec;
      bson_iter_decimal128(it, &dec);
      char text[BSON_DECIMAL128_STRING];
      bson_decimal128_to_string(&dec, text);
      out += R"({"$numberDecimal":")";
      out += text;
      out += "\"}";
      return {};
    }
    case BSON_TYPE_MAXKEY: out += R"({"$maxKey":1})"; return {};
    case BSON_TYPE_MINKEY: out += R"({"$minKey":1})"; return {};
    default: break;
  }
  char type[8];
  std::snprintf(type, sizeof type, "0x%02x", static_cast<unsigned>(bson_iter_type(it)) & 0xFF);
  return Error(std::string("unsupported BSON type ") + type);
}

Error AppendElements(bson_iter_t* it, bool array, std::string& out) {
  out += array ? '[' : '{';
  bool first = true;
  while (bson_iter_next(it)) {
    if (!first) out += ',';
    first = false;
    if (!array) {
      const char* key = bson_iter_key(it);
      if (auto err = AppendText(out, key, std::strlen(key))) return err;
      out += ':';
    }
    if (auto err = AppendValue(it, out)) return err;
  }
  // bson_iter_next also stops on a malformed element, leaving its offset.
  if (it->err_off != 0) return Error("a document does not read");
  out += array ? ']' : '}';
  return {};
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

size_t SkipBlanks(std::string_view s, size_t i) {
  while (i < s.size() && IsBlank(s[i])) ++i;
  return i;
}

// Index of the closing quote of the string opening at `open`, or npos.
size_t StringEnd(std::string_view s, size_t open) {
  for (size_t i = open + 1; i < s.size(); ++i) {
    if (s[i] == '\\') {
      ++i;
    } else if (s[i] == '"') {
      return i;
    }
  }
  return std::string_view::npos;
}

// Checks that the line holds one JSON object and nothing after it, and turns
// each {"$date":"<RFC 3339>"} into {"$date":{"$numberLong":"<ms>"}}, writing
// the changed line to `out` (left empty when nothing changed). Syntax errors
// inside the object are left for libbson to report.
Error Prepare(std::string_view line, std::string& out) {
  size_t i = SkipBlanks(line, 0);
  if (i == line.size() || line[i] != '{') return Error("a line must hold one JSON object");
  size_t copied = 0;
  int depth = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == '"') {
      size_t end = StringEnd(line, i);
      if (end == std::string_view::npos) break;
      std::string_view token = line.substr(i, end + 1 - i);
      i = end + 1;
      size_t colon = SkipBlanks(line, i);
      if (token != "\"$date\"" || colon == line.size() || line[colon] != ':') continue;
      size_t open = SkipBlanks(line, colon + 1);
      if (open == line.size() || line[open] != '"') continue;
      size_t close = StringEnd(line, open);
      if (close == std::string_view::npos) break;
      std::string_view text = line.substr(open + 1, close - open - 1);
      if (auto t = lib_util::Instant::ParseRFC3339(text)) {
        out.append(line.substr(copied, open - copied));
        out += R"({"$numberLong":")" + std::to_string(t->UnixMillis()) + "\"}";
        copied = close + 1;
      }
      i = close + 1;
      continue;
    }
    if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (--depth == 0) {
        if (!IsBlankLine(line.substr(i + 1))) {
          return Error("a line must hold one JSON object and nothing after it");
        }
        break;
      }
    }
    ++i;
  }
  if (copied != 0) out.append(line.substr(copied));
  return {};
}

}  // namespace

Error AppendRelaxedJson(const bson_t* doc, std::string& out) {
  bson_iter_t it;
  if (!bson_iter_init(&it, doc)) return Error("a document does not read");
  return AppendElements(&it, false, out);
}

bool IsBlankLine(std::string_view line) {
  return SkipBlanks(line, 0) == line.size();
}

std::pair<mongo::BsonDoc, Error> ParseJsonLine(std::string_view line) {
  mongo::BsonDoc doc;
  std::string prepared;
  if (auto err = Prepare(line, prepared)) return {std::move(doc), err};
  std::string_view text = prepared.empty() ? line : std::string_view(prepared);
  bson_t parsed;
  bson_error_t berr;
  if (!bson_init_from_json(&parsed, text.data(), static_cast<ssize_t>(text.size()), &berr)) {
    return {std::move(doc), Error(berr.message)};
  }
  bson_steal(doc.get(), &parsed);
  return {std::move(doc), Error()};
}

}  // namespace data_save::transfer
