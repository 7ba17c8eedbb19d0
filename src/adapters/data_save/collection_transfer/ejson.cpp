#include "adapters/data_save/collection_transfer/ejson.h"

#include <charconv>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "lib_util/utf8.h"

namespace data_save::transfer {
namespace {

using lib_util::Error;

// 9999-12-31T23:59:59.999Z: the last instant a four-digit year can write.
constexpr int64_t kLastIsoMillis = 253402300799999;

// U+FFFD REPLACEMENT CHARACTER in UTF-8.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Writes BSON values as relaxed Extended JSON into `out`, counting the
// ill-formed UTF-8 sequences it replaced.
struct Writer {
  std::string& out;
  size_t replaced = 0;

  // A BSON text as a JSON string. Each ill-formed UTF-8 sequence becomes
  // U+FFFD (JSON cannot carry it); embedded NULs are written as \u0000.
  void Text(const char* s, size_t len) {
    static const char kHex[] = "0123456789abcdef";
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    out += '"';
    size_t run = 0;  // start of the bytes still to copy as they are
    size_t i = 0;
    while (i < len) {
      unsigned char c = p[i];
      if (c >= 0x20 && c != '"' && c != '\\') {
        if (c < 0x80) {
          ++i;
          continue;
        }
        size_t bad = 0;
        if (size_t n = lib_util::Utf8Sequence(std::string_view(s + i, len - i), &bad)) {
          i += n;
          continue;
        }
        out.append(s + run, i - run);
        out += kReplacement;
        ++replaced;
        i += bad;
        run = i;
        continue;
      }
      out.append(s + run, i - run);
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
      }
      run = ++i;
    }
    out.append(s + run, len - run);
    out += '"';
  }

  void Double(double d) {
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

  void Integer(int64_t v) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, static_cast<size_t>(res.ptr - buf));
  }

  void Date(int64_t ms) {
    if (ms < 0 || ms > kLastIsoMillis) {
      out += R"({"$date":{"$numberLong":")";
      Integer(ms);
      out += "\"}}";
      return;
    }
    namespace chr = std::chrono;
    chr::sys_time<chr::milliseconds> tp{chr::milliseconds(ms)};
    auto day = chr::floor<chr::days>(tp);
    chr::year_month_day ymd{day};
    chr::hh_mm_ss<chr::milliseconds> hms{tp - day};
    // {"$date":"YYYY-MM-DDTHH:MM:SS[.mmm]Z"}, digits written in place.
    char buf[48] = R"({"$date":"0000-00-00T00:00:00.000Z"})";
    auto put = [&buf](size_t at, unsigned v, size_t digits) {
      for (size_t k = digits; k-- > 0; v /= 10) buf[at + k] = static_cast<char>('0' + v % 10);
    };
    put(10, static_cast<unsigned>(int(ymd.year())), 4);
    put(15, unsigned(ymd.month()), 2);
    put(18, unsigned(ymd.day()), 2);
    put(21, static_cast<unsigned>(hms.hours().count()), 2);
    put(24, static_cast<unsigned>(hms.minutes().count()), 2);
    put(27, static_cast<unsigned>(hms.seconds().count()), 2);
    if (auto frac = hms.subseconds().count(); frac != 0) {
      put(30, static_cast<unsigned>(frac), 3);
      out.append(buf, 36);
    } else {
      out.append(buf, 29);
      out += "Z\"}";
    }
  }

  void Base64(const uint8_t* data, uint32_t len) {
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

  void Oid(const bson_oid_t* oid) {
    char hex[25];
    bson_oid_to_string(oid, hex);
    out += R"({"$oid":")";
    out.append(hex, 24);
    out += "\"}";
  }

  Error Nested(const uint8_t* data, uint32_t len, bool array) {
    bson_iter_t it;
    if (!bson_iter_init_from_data(&it, data, len)) {
      return Error("a document does not read");
    }
    return Elements(&it, array);
  }

  Error Value(const bson_iter_t* it) {
    uint32_t len = 0;
    switch (bson_iter_type(it)) {
      case BSON_TYPE_DOUBLE:
        Double(bson_iter_double(it));
        return {};
      case BSON_TYPE_UTF8: {
        const char* s = bson_iter_utf8(it, &len);
        Text(s, len);
        return {};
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
        return Nested(data, len, array);
      }
      case BSON_TYPE_BINARY: {
        bson_subtype_t subtype;
        const uint8_t* data = nullptr;
        bson_iter_binary(it, &subtype, &len, &data);
        char sub[8];
        std::snprintf(sub, sizeof sub, "%02x", static_cast<unsigned>(subtype) & 0xFF);
        out += R"({"$binary":{"base64":")";
        Base64(data, len);
        out += R"(","subType":")";
        out += sub;
        out += "\"}}";
        return {};
      }
      case BSON_TYPE_UNDEFINED:
        out += R"({"$undefined":true})";
        return {};
      case BSON_TYPE_OID:
        Oid(bson_iter_oid(it));
        return {};
      case BSON_TYPE_BOOL:
        out += bson_iter_bool(it) ? "true" : "false";
        return {};
      case BSON_TYPE_DATE_TIME:
        Date(bson_iter_date_time(it));
        return {};
      case BSON_TYPE_NULL:
        out += "null";
        return {};
      case BSON_TYPE_REGEX: {
        const char* options = nullptr;
        const char* pattern = bson_iter_regex(it, &options);
        out += R"({"$regularExpression":{"pattern":)";
        Text(pattern, std::strlen(pattern));
        out += R"(,"options":)";
        Text(options, std::strlen(options));
        out += "}}";
        return {};
      }
      case BSON_TYPE_DBPOINTER: {
        const char* coll = nullptr;
        const bson_oid_t* oid = nullptr;
        bson_iter_dbpointer(it, &len, &coll, &oid);
        out += R"({"$dbPointer":{"$ref":)";
        Text(coll, len);
        out += R"(,"$id":)";
        Oid(oid);
        out += "}}";
        return {};
      }
      case BSON_TYPE_CODE: {
        const char* code = bson_iter_code(it, &len);
        out += R"({"$code":)";
        Text(code, len);
        out += "}";
        return {};
      }
      case BSON_TYPE_SYMBOL: {
        const char* symbol = bson_iter_symbol(it, &len);
        out += R"({"$symbol":)";
        Text(symbol, len);
        out += "}";
        return {};
      }
      case BSON_TYPE_CODEWSCOPE: {
        uint32_t scope_len = 0;
        const uint8_t* scope = nullptr;
        const char* code = bson_iter_codewscope(it, &len, &scope_len, &scope);
        out += R"({"$code":)";
        Text(code, len);
        out += R"(,"$scope":)";
        if (auto err = Nested(scope, scope_len, false)) return err;
        out += "}";
        return {};
      }
      case BSON_TYPE_INT32:
        Integer(bson_iter_int32(it));
        return {};
      case BSON_TYPE_TIMESTAMP: {
        uint32_t t = 0, i = 0;
        bson_iter_timestamp(it, &t, &i);
        out += R"({"$timestamp":{"t":)";
        Integer(t);
        out += R"(,"i":)";
        Integer(i);
        out += "}}";
        return {};
      }
      case BSON_TYPE_INT64:
        Integer(bson_iter_int64(it));
        return {};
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
      case BSON_TYPE_MAXKEY:
        out += R"({"$maxKey":1})";
        return {};
      case BSON_TYPE_MINKEY:
        out += R"({"$minKey":1})";
        return {};
      default:
        break;
    }
    char type[8];
    std::snprintf(type, sizeof type, "0x%02x", static_cast<unsigned>(bson_iter_type(it)) & 0xFF);
    return Error(std::string("unsupported BSON type ") + type);
  }

  Error Elements(bson_iter_t* it, bool array) {
    out += array ? '[' : '{';
    bool first = true;
    while (bson_iter_next(it)) {
      if (!first) out += ',';
      first = false;
      if (!array) {
        Text(bson_iter_key(it), bson_iter_key_len(it));
        out += ':';
      }
      if (auto err = Value(it)) return err;
    }
    // bson_iter_next also stops on a malformed element, leaving its offset.
    if (it->err_off != 0) return Error("a document does not read");
    out += array ? ']' : '}';
    return {};
  }
};

}  // namespace

Error AppendRelaxedJson(mongo::DocView doc, std::string& out, size_t* replaced) {
  bson_iter_t it;
  if (!bson_iter_init(&it, doc)) return Error("a document does not read");
  Writer w{out};
  Error err = w.Elements(&it, false);
  if (replaced) *replaced = w.replaced;
  return err;
}

Error AppendRelaxedJsonValue(const bson_iter_t* it, std::string& out) {
  Writer w{out};
  return w.Value(it);
}

}  // namespace data_save::transfer
