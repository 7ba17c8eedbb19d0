// Reading a line of Extended JSON (relaxed or canonical) into BSON: a parser
// of our own that writes the BSON bytes as it reads the line, so that a
// document is refused as soon as it grows past its limit instead of being
// built whole first (a line of small array elements builds several times its
// length in BSON), and a line is held once, where it was read.
#include <bson/bson.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "adapters/data_save/collection_transfer/ejson.h"
#include "lib_util/time/instant.h"
#include "lib_util/utf8.h"

namespace data_save::transfer {
namespace {

using lib_util::Error;

// Nesting of documents and arrays inside a line's document: deeper than any
// document the server stores, and a bound on the parser's recursion.
constexpr int kMaxDepth = 200;
// The longest text a type wrapper reads into a buffer of its own (an object
// id, a date, a number, a binary subtype, regular-expression options): far
// more than any valid one needs.
constexpr size_t kMaxShortText = 256;

// BSON element types.
enum Type : uint8_t {
  kDouble = 0x01,
  kUtf8 = 0x02,
  kDocument = 0x03,
  kArray = 0x04,
  kBinary = 0x05,
  kUndefined = 0x06,
  kOid = 0x07,
  kBool = 0x08,
  kDateTime = 0x09,
  kNull = 0x0A,
  kRegex = 0x0B,
  kDbPointer = 0x0C,
  kCode = 0x0D,
  kSymbol = 0x0E,
  kCodeWScope = 0x0F,
  kInt32 = 0x10,
  kTimestamp = 0x11,
  kInt64 = 0x12,
  kDecimal128 = 0x13,
  kMaxKey = 0x7F,
  kMinKey = 0xFF,
};

// The type wrappers of Extended JSON, known by the first key of an object.
enum class Wrapper {
  kNone,
  kOid,
  kDate,
  kNumberInt,
  kNumberLong,
  kNumberDouble,
  kNumberDecimal,
  kBinary,
  kUuid,
  kRegularExpression,
  kRegex,  // legacy {"$regex": pattern, "$options": options}
  kTimestamp,
  kCode,
  kSymbol,
  kDbPointer,
  kMinKey,
  kMaxKey,
  kUndefined,
};

Wrapper WrapperOf(std::string_view key) {
  static const struct {
    std::string_view key;
    Wrapper wrapper;
  } kWrappers[] = {
      {"$oid", Wrapper::kOid},
      {"$date", Wrapper::kDate},
      {"$numberInt", Wrapper::kNumberInt},
      {"$numberLong", Wrapper::kNumberLong},
      {"$numberDouble", Wrapper::kNumberDouble},
      {"$numberDecimal", Wrapper::kNumberDecimal},
      {"$binary", Wrapper::kBinary},
      {"$uuid", Wrapper::kUuid},
      {"$regularExpression", Wrapper::kRegularExpression},
      {"$regex", Wrapper::kRegex},
      {"$timestamp", Wrapper::kTimestamp},
      {"$code", Wrapper::kCode},
      {"$symbol", Wrapper::kSymbol},
      {"$dbPointer", Wrapper::kDbPointer},
      {"$minKey", Wrapper::kMinKey},
      {"$maxKey", Wrapper::kMaxKey},
      {"$undefined", Wrapper::kUndefined},
  };
  if (key.empty() || key[0] != '$') return Wrapper::kNone;
  for (const auto& w : kWrappers) {
    if (w.key == key) return w.wrapper;
  }
  return Wrapper::kNone;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the bytes of `hex` (two digits a byte) into `out`; false unless it
// holds exactly 2 * n hexadecimal digits.
bool HexBytes(std::string_view hex, uint8_t* out, size_t n) {
  if (hex.size() != 2 * n) return false;
  for (size_t i = 0; i < n; ++i) {
    int hi = HexValue(hex[2 * i]);
    int lo = HexValue(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return true;
}

template <typename T>
bool WholeNumber(std::string_view text, T& value) {
  if (text.empty()) return false;
  auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

// Turns base64 text, fed piece by piece, into bytes. Padding is optional;
// anything after it, and any character outside the standard alphabet, is an
// error.
class Base64Decoder {
 public:
  // Feeds one character; the decoded byte, if one is complete, goes to `put`.
  template <typename Put>
  bool Feed(char c, Put&& put) {
    if (c == '=') {
      ++padding_;
      return padding_ <= 2 && count_ % 4 >= 2 && count_ % 4 + padding_ <= 4;
    }
    if (padding_ != 0) return false;
    int v = Value(c);
    if (v < 0) return false;
    bits_ = bits_ << 6 | static_cast<uint32_t>(v);
    switch (count_++ % 4) {
      case 1:
        return put(static_cast<uint8_t>(bits_ >> 4));
      case 2:
        return put(static_cast<uint8_t>(bits_ >> 2));
      case 3:
        return put(static_cast<uint8_t>(bits_));
      default:
        return true;
    }
  }
  // Whether the text ended where a group of four may end.
  bool Complete() const {
    size_t rest = count_ % 4;
    if (rest == 0) return padding_ == 0;
    return rest >= 2 && (padding_ == 0 || rest + padding_ == 4);
  }

 private:
  static int Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  }
  uint32_t bits_ = 0;
  size_t count_ = 0;
  size_t padding_ = 0;
};

// The parser of one line. Every byte of the document goes through Room,
// which refuses to let the document grow past `max`.
class LineParser {
 public:
  LineParser(std::string_view in, std::string& out, size_t max) : in_(in), out_(out), max_(max) {}

  Error Run() {
    // A document's BSON is mostly about the size of its line or smaller: one
    // allocation, no copy while it grows (a larger one still grows, up to
    // the limit). Memory left over is given back once it is built.
    out_.clear();
    out_.reserve(std::min(max_, in_.size() + 16));
    Blanks();
    if (pos_ == in_.size() || in_[pos_] != '{') return Failure("a line must hold one JSON object");
    if (Document(0)) {
      Blanks();
      if (pos_ == in_.size()) {
        if (out_.capacity() - out_.size() > out_.size() / 4 + 4096) out_.shrink_to_fit();
        return {};
      }
      Fail("a line must hold one JSON object and nothing after it");
    }
    return Failure(nullptr);
  }

 private:
  // --- Failures ---

  // Records the first failure; answers false so that callers can return it.
  bool Fail(const char* what) {
    if (!what_) {
      what_ = what;
      at_ = pos_;
    }
    return false;
  }
  bool TooLarge() {
    too_large_ = true;
    return false;
  }
  Error Failure(const char* what) {
    if (what) Fail(what);
    if (too_large_) {
      return Error("the document is larger than " + std::to_string(max_) + " bytes");
    }
    return Error(std::string(what_ ? what_ : "not a JSON object") + " (at byte " +
                 std::to_string(at_ + 1) + ")");
  }

  // --- Writing ---

  // Makes room for n more bytes of the document, growing its buffer by
  // doubling up to the limit; false (too large) past the limit.
  bool Room(size_t n) {
    if (n > max_ - out_.size()) return TooLarge();
    if (out_.size() + n > out_.capacity()) {
      out_.reserve(std::min(max_, std::max(out_.capacity() * 2, out_.size() + n)));
    }
    return true;
  }
  bool Put(const void* data, size_t n) {
    if (!Room(n)) return false;
    out_.append(static_cast<const char*>(data), n);
    return true;
  }
  bool Byte(uint8_t b) { return Put(&b, 1); }
  bool Int32(int32_t v) {
    uint32_t le = BSON_UINT32_TO_LE(static_cast<uint32_t>(v));
    return Put(&le, 4);
  }
  bool Int64(int64_t v) {
    uint64_t le = BSON_UINT64_TO_LE(static_cast<uint64_t>(v));
    return Put(&le, 8);
  }
  bool Double(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    bits = BSON_UINT64_TO_LE(bits);
    return Put(&bits, 8);
  }
  // Writes, into the four bytes at `at`, the length of what was written from
  // `from` on.
  void PatchLength(size_t at, size_t from) {
    uint32_t le = BSON_UINT32_TO_LE(static_cast<uint32_t>(out_.size() - from));
    std::memcpy(out_.data() + at, &le, 4);
  }
  void SetType(size_t at, Type t) { out_[at] = static_cast<char>(t); }

  // --- Reading ---

  void Blanks() {
    while (pos_ < in_.size()) {
      char c = in_[pos_];
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
      ++pos_;
    }
  }
  char Peek() const { return pos_ < in_.size() ? in_[pos_] : '\0'; }
  bool Expect(char c, const char* what) {
    Blanks();
    if (Peek() != c) return Fail(what);
    ++pos_;
    return true;
  }
  bool Literal(std::string_view word) {
    if (in_.substr(pos_, word.size()) != word) return Fail("invalid literal");
    pos_ += word.size();
    return true;
  }

  // Reads the JSON string at pos_, handing its decoded bytes to `sink`
  // (pointer, length; false to stop). A failure of the sink is answered as
  // false without a syntax error of its own.
  template <typename Sink>
  bool String(Sink&& sink) {
    if (Peek() != '"') return Fail("a string was expected");
    ++pos_;
    for (;;) {
      size_t run = pos_;
      while (pos_ < in_.size()) {
        auto c = static_cast<unsigned char>(in_[pos_]);
        if (c == '"' || c == '\\' || c < 0x20) break;
        if (c < 0x80) {
          ++pos_;
          continue;
        }
        size_t n = lib_util::Utf8Sequence(in_.substr(pos_));
        if (n == 0) return Fail("a string is not valid UTF-8");
        pos_ += n;
      }
      if (pos_ > run && !sink(in_.data() + run, pos_ - run)) return false;
      if (pos_ == in_.size()) return Fail("a string has no end");
      char c = in_[pos_];
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c != '\\') return Fail("a control character in a string");
      if (++pos_ == in_.size()) return Fail("a string has no end");
      char e = in_[pos_++];
      char one = 0;
      switch (e) {
        case '"':
        case '\\':
        case '/':
          one = e;
          break;
        case 'b':
          one = '\b';
          break;
        case 'f':
          one = '\f';
          break;
        case 'n':
          one = '\n';
          break;
        case 'r':
          one = '\r';
          break;
        case 't':
          one = '\t';
          break;
        case 'u': {
          uint32_t cp = 0;
          if (!Hex4(cp)) return false;
          if (cp >= 0xDC00 && cp <= 0xDFFF) return Fail("a lone surrogate in a string");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t low = 0;
            if (in_.substr(pos_, 2) != "\\u") return Fail("a lone surrogate in a string");
            pos_ += 2;
            if (!Hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return Fail("a lone surrogate in a string");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          char utf8[4];
          size_t n = Utf8(cp, utf8);
          if (!sink(utf8, n)) return false;
          continue;
        }
        default:
          return Fail("an unknown escape in a string");
      }
      if (!sink(&one, 1)) return false;
    }
  }
  bool Hex4(uint32_t& cp) {
    if (in_.size() - pos_ < 4) return Fail("a short \\u escape");
    for (int i = 0; i < 4; ++i) {
      int v = HexValue(in_[pos_++]);
      if (v < 0) return Fail("a bad \\u escape");
      cp = cp << 4 | static_cast<uint32_t>(v);
    }
    return true;
  }
  static size_t Utf8(uint32_t cp, char* out) {
    if (cp < 0x80) {
      out[0] = static_cast<char>(cp);
      return 1;
    }
    if (cp < 0x800) {
      out[0] = static_cast<char>(0xC0 | cp >> 6);
      out[1] = static_cast<char>(0x80 | (cp & 0x3F));
      return 2;
    }
    if (cp < 0x10000) {
      out[0] = static_cast<char>(0xE0 | cp >> 12);
      out[1] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out[2] = static_cast<char>(0x80 | (cp & 0x3F));
      return 3;
    }
    out[0] = static_cast<char>(0xF0 | cp >> 18);
    out[1] = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
  }

  // A string written into the document as it decodes.
  bool StringInto() {
    return String([this](const char* p, size_t n) { return Put(p, n); });
  }
  // A string as a C string of the document (a key, a pattern): no NUL inside.
  bool CString() {
    size_t start = out_.size();
    size_t at = pos_;
    if (!StringInto()) return false;
    if (std::memchr(out_.data() + start, '\0', out_.size() - start)) {
      pos_ = at;
      return Fail("a key or pattern holds a NUL character");
    }
    return Byte(0);
  }
  // A BSON string value: length, bytes, NUL.
  bool StringValue() {
    size_t at = out_.size();
    if (!Int32(0) || !StringInto() || !Byte(0)) return false;
    PatchLength(at, at + 4);
    return true;
  }
  // A short string of a type wrapper, read into `text` (at most kMaxShortText bytes).
  bool ShortString(std::string& text) {
    text.clear();
    bool long_text = false;
    bool ok = String([&](const char* p, size_t n) {
      if (text.size() + n > kMaxShortText) {
        long_text = true;
        return false;
      }
      text.append(p, n);
      return true;
    });
    if (long_text) return Fail("a type wrapper's text is too long");
    return ok;
  }

  // --- Values ---

  // The key of the element whose type byte is at `type_at` is written; reads
  // its value, writes it and sets the type.
  bool Value(size_t type_at, int depth) {
    Blanks();
    switch (Peek()) {
      case '{':
        return Object(type_at, depth);
      case '[':
        SetType(type_at, kArray);
        return Array(depth);
      case '"':
        SetType(type_at, kUtf8);
        return StringValue();
      case 't':
        SetType(type_at, kBool);
        return Literal("true") && Byte(1);
      case 'f':
        SetType(type_at, kBool);
        return Literal("false") && Byte(0);
      case 'n':
        SetType(type_at, kNull);
        return Literal("null");
      default:
        return Number(type_at);
    }
  }

  // A JSON number: an integer that fits 32 bits as int32, one that fits 64
  // bits as int64, any other number as a double.
  bool Number(size_t type_at) {
    std::string_view text;
    bool whole = false;
    if (!NumberText(text, whole)) return false;
    if (whole) {
      int64_t v = 0;
      if (WholeNumber(text, v)) {
        if (v >= INT32_MIN && v <= INT32_MAX) {
          SetType(type_at, kInt32);
          return Int32(static_cast<int32_t>(v));
        }
        SetType(type_at, kInt64);
        return Int64(v);
      }
    }
    double d = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), d);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) {
      return Fail("a number out of range");
    }
    SetType(type_at, kDouble);
    return Double(d);
  }
  // The text of the JSON number at pos_; `whole` when it has neither a
  // fraction nor an exponent.
  bool NumberText(std::string_view& text, bool& whole) {
    size_t start = pos_;
    auto digit = [this] { return pos_ < in_.size() && in_[pos_] >= '0' && in_[pos_] <= '9'; };
    if (Peek() == '-') ++pos_;
    if (!digit()) return Fail("a value was expected");
    if (in_[pos_] == '0') {
      ++pos_;
    } else {
      while (digit()) ++pos_;
    }
    whole = true;
    if (Peek() == '.') {
      whole = false;
      ++pos_;
      if (!digit()) return Fail("a digit was expected");
      while (digit()) ++pos_;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      whole = false;
      ++pos_;
      if (Peek() == '+' || Peek() == '-') ++pos_;
      if (!digit()) return Fail("a digit was expected");
      while (digit()) ++pos_;
    }
    text = in_.substr(start, pos_ - start);
    return true;
  }

  // A nested document or array: length, elements, NUL.
  bool Document(int depth) {
    if (depth > kMaxDepth) return Fail("nested too deep");
    ++pos_;  // '{'
    size_t at = out_.size();
    if (!Int32(0)) return false;
    Blanks();
    if (Peek() == '}') {
      ++pos_;
    } else if (!Members(depth)) {
      return false;
    }
    if (!Byte(0)) return false;
    PatchLength(at, at);
    return true;
  }
  // The members of an object from its first key to its closing brace.
  bool Members(int depth) {
    for (;;) {
      Blanks();
      size_t type_at = out_.size();
      if (!Byte(0) || !CString() || !Expect(':', "':' was expected") ||
          !Value(type_at, depth + 1)) {
        return false;
      }
      Blanks();
      if (Peek() == ',') {
        ++pos_;
        continue;
      }
      if (Peek() == '}') {
        ++pos_;
        return true;
      }
      return Fail("',' or '}' was expected");
    }
  }
  bool Array(int depth) {
    if (depth > kMaxDepth) return Fail("nested too deep");
    ++pos_;  // '['
    size_t at = out_.size();
    if (!Int32(0)) return false;
    Blanks();
    if (Peek() == ']') {
      ++pos_;
    } else {
      for (uint32_t index = 0;; ++index) {
        size_t type_at = out_.size();
        char key[11];
        auto res = std::to_chars(key, key + sizeof key, index);
        if (!Byte(0) || !Put(key, static_cast<size_t>(res.ptr - key)) || !Byte(0) ||
            !Value(type_at, depth + 1)) {
          return false;
        }
        Blanks();
        if (Peek() == ',') {
          ++pos_;
          continue;
        }
        if (Peek() == ']') {
          ++pos_;
          break;
        }
        return Fail("',' or ']' was expected");
      }
    }
    if (!Byte(0)) return false;
    PatchLength(at, at);
    return true;
  }

  // An object as a value: a type wrapper when its first key names one,
  // otherwise a document.
  bool Object(size_t type_at, int depth) {
    size_t open = pos_;
    ++pos_;
    Blanks();
    Wrapper w = Wrapper::kNone;
    // Only a first key that begins with "$" (or an escape) may name a
    // wrapper; it is read into a short buffer (a longer one is no wrapper).
    if (Peek() == '"' && pos_ + 1 < in_.size() && (in_[pos_ + 1] == '$' || in_[pos_ + 1] == '\\')) {
      std::string key;
      if (ShortString(key)) w = WrapperOf(key);
      what_ = nullptr;  // read again below when it is no wrapper
      if (w == Wrapper::kRegex) {
        // {"$regex": <not a string>} is a query operator, not a regular expression.
        size_t colon = pos_;
        Blanks();
        if (Peek() == ':') ++pos_;
        Blanks();
        if (Peek() != '"') w = Wrapper::kNone;
        pos_ = colon;
      }
    }
    if (w == Wrapper::kNone) {
      pos_ = open;
      SetType(type_at, kDocument);
      return Document(depth);
    }
    if (!Expect(':', "':' was expected")) return false;
    Blanks();
    if (!WrapperValue(w, type_at, depth)) return false;
    return Expect('}', "'}' was expected after a type wrapper's value");
  }

  // The value of a type wrapper whose first key was just read, up to (not
  // including) its closing brace.
  bool WrapperValue(Wrapper w, size_t type_at, int depth) {
    std::string text;
    switch (w) {
      case Wrapper::kOid: {
        uint8_t oid[12];
        if (!ShortString(text)) return false;
        if (!HexBytes(text, oid, 12)) return Fail("an invalid $oid");
        SetType(type_at, kOid);
        return Put(oid, 12);
      }
      case Wrapper::kDate:
        SetType(type_at, kDateTime);
        return DateValue();
      case Wrapper::kNumberInt: {
        int32_t v = 0;
        if (!ShortString(text)) return false;
        if (!WholeNumber(text, v)) return Fail("an invalid $numberInt");
        SetType(type_at, kInt32);
        return Int32(v);
      }
      case Wrapper::kNumberLong: {
        int64_t v = 0;
        if (!ShortString(text)) return false;
        if (!WholeNumber(text, v)) return Fail("an invalid $numberLong");
        SetType(type_at, kInt64);
        return Int64(v);
      }
      case Wrapper::kNumberDouble: {
        if (!ShortString(text)) return false;
        double d = 0;
        if (text == "Infinity") {
          d = std::numeric_limits<double>::infinity();
        } else if (text == "-Infinity") {
          d = -std::numeric_limits<double>::infinity();
        } else if (text == "NaN") {
          d = std::numeric_limits<double>::quiet_NaN();
        } else if (text.find_first_not_of("0123456789+-.eE") != std::string::npos ||
                   !WholeNumber(text, d)) {
          return Fail("an invalid $numberDouble");
        }
        SetType(type_at, kDouble);
        return Double(d);
      }
      case Wrapper::kNumberDecimal: {
        bson_decimal128_t dec;
        if (!ShortString(text)) return false;
        if (!bson_decimal128_from_string_w_len(text.data(), static_cast<int>(text.size()), &dec)) {
          return Fail("an invalid $numberDecimal");
        }
        SetType(type_at, kDecimal128);
        uint64_t parts[2] = {BSON_UINT64_TO_LE(dec.low), BSON_UINT64_TO_LE(dec.high)};
        return Put(parts, 16);
      }
      case Wrapper::kBinary:
        SetType(type_at, kBinary);
        return BinaryValue();
      case Wrapper::kUuid: {
        uint8_t uuid[16];
        if (!ShortString(text)) return false;
        if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' ||
            text[23] != '-') {
          return Fail("an invalid $uuid");
        }
        std::string hex = text.substr(0, 8) + text.substr(9, 4) + text.substr(14, 4) +
                          text.substr(19, 4) + text.substr(24);
        if (!HexBytes(hex, uuid, 16)) return Fail("an invalid $uuid");
        SetType(type_at, kBinary);
        return Int32(16) && Byte(BSON_SUBTYPE_UUID) && Put(uuid, 16);
      }
      case Wrapper::kRegularExpression:
        SetType(type_at, kRegex);
        return RegularExpressionValue();
      case Wrapper::kRegex: {
        SetType(type_at, kRegex);
        std::string options;
        if (!CString() || !Expect(',', "$options was expected") || !Key(text) ||
            text != "$options") {
          return Fail("an invalid $regex");
        }
        Blanks();
        return Options(options);
      }
      case Wrapper::kTimestamp:
        SetType(type_at, kTimestamp);
        return TimestampValue();
      case Wrapper::kCode:
        return CodeValue(type_at, depth);
      case Wrapper::kSymbol:
        SetType(type_at, kSymbol);
        return StringValue();
      case Wrapper::kDbPointer:
        SetType(type_at, kDbPointer);
        return DbPointerValue();
      case Wrapper::kMinKey:
      case Wrapper::kMaxKey:
        SetType(type_at, w == Wrapper::kMinKey ? kMinKey : kMaxKey);
        if (!Literal("1")) return Fail("$minKey and $maxKey take 1");
        return true;
      case Wrapper::kUndefined:
        SetType(type_at, kUndefined);
        if (!Literal("true")) return Fail("$undefined takes true");
        return true;
      case Wrapper::kNone:
        break;
    }
    return Fail("not a type wrapper");
  }

  // The key of the next member of a wrapper's object, after a ',' or at its
  // start, read into `key`.
  bool Key(std::string& key) {
    Blanks();
    return ShortString(key) && Expect(':', "':' was expected");
  }

  // {"$date": <RFC 3339 text> | {"$numberLong": <text>} | <integer>}: the
  // milliseconds since 1970 (finer parts dropped, towards the past).
  bool DateValue() {
    std::string text;
    int64_t ms = 0;
    if (Peek() == '"') {
      if (!ShortString(text)) return false;
      auto t = lib_util::Instant::ParseRFC3339(text);
      if (!t) return Fail("an invalid $date");
      ms = t->UnixMillis();
    } else if (Peek() == '{') {
      ++pos_;
      if (!Key(text) || text != "$numberLong") return Fail("an invalid $date");
      Blanks();
      if (!ShortString(text) || !WholeNumber(text, ms) || !Expect('}', "an invalid $date")) {
        return Fail("an invalid $date");
      }
    } else {
      std::string_view number;
      bool whole = false;
      if (!NumberText(number, whole) || !whole || !WholeNumber(number, ms)) {
        return Fail("an invalid $date");
      }
    }
    return Int64(ms);
  }

  // {"$binary": {"base64": <text>, "subType": <hex>}} in either order, or
  // the older {"$binary": <text>, "$type": <hex>}.
  bool BinaryValue() {
    std::string key, sub_text;
    size_t base64_at = std::string::npos;
    int subtype = -1;
    auto read_subtype = [&]() {
      if (!ShortString(sub_text)) return false;
      uint8_t b = 0;
      if (sub_text.size() == 1) sub_text.insert(0, "0");
      if (!HexBytes(sub_text, &b, 1)) return Fail("an invalid binary subType");
      subtype = b;
      return true;
    };
    if (Peek() == '"') {  // the older form
      base64_at = pos_;
      if (!SkipString() || !Expect(',', "$type was expected") || !Key(key) || key != "$type" ||
          !read_subtype()) {
        return Fail("an invalid $binary");
      }
    } else {
      if (Peek() != '{') return Fail("an invalid $binary");
      ++pos_;
      for (int i = 0; i < 2; ++i) {
        if (i == 1 && !Expect(',', "an invalid $binary")) return false;
        if (!Key(key)) return false;
        Blanks();
        if (key == "base64" && base64_at == std::string::npos) {
          base64_at = pos_;
          if (!SkipString()) return false;
        } else if (key == "subType" && subtype < 0) {
          if (!read_subtype()) return false;
        } else {
          return Fail("an invalid $binary");
        }
      }
      if (!Expect('}', "an invalid $binary")) return false;
    }
    // The bytes are decoded from the text, read a second time, straight into
    // the document.
    size_t end = pos_;
    pos_ = base64_at;
    size_t at = out_.size();
    bool old = subtype == BSON_SUBTYPE_BINARY_DEPRECATED;
    if (!Int32(0) || !Byte(static_cast<uint8_t>(subtype)) || (old && !Int32(0))) return false;
    Base64Decoder decoder;
    bool bad = false;
    auto put = [this](uint8_t b) { return Byte(b); };
    bool ok = String([&](const char* p, size_t n) {
      for (size_t i = 0; i < n; ++i) {
        if (!decoder.Feed(p[i], put)) {
          bad = !too_large_;
          return false;
        }
      }
      return true;
    });
    if (bad || (ok && !decoder.Complete())) return Fail("invalid base64 in $binary");
    if (!ok) return false;
    PatchLength(at, at + 5);
    if (old) PatchLength(at + 5, at + 9);
    pos_ = end;
    return true;
  }
  // Passes over a string without decoding it (checking it all the same).
  bool SkipString() {
    return String([](const char*, size_t) { return true; });
  }

  // {"$regularExpression": {"pattern": <text>, "options": <text>}}, either order.
  bool RegularExpressionValue() {
    if (Peek() != '{') return Fail("an invalid $regularExpression");
    ++pos_;
    std::string key, options;
    bool have_pattern = false, have_options = false;
    size_t options_at = std::string::npos;
    for (int i = 0; i < 2; ++i) {
      if (i == 1 && !Expect(',', "an invalid $regularExpression")) return false;
      if (!Key(key)) return false;
      Blanks();
      if (key == "pattern" && !have_pattern) {
        have_pattern = true;
        if (!CString()) return false;
      } else if (key == "options" && !have_options) {
        have_options = true;
        options_at = pos_;
        if (!ShortString(options)) return false;
      } else {
        return Fail("an invalid $regularExpression");
      }
    }
    if (!Expect('}', "an invalid $regularExpression")) return false;
    size_t end = pos_;
    pos_ = options_at;  // the options follow the pattern, whatever their order in the text
    if (!Options(options)) return false;
    pos_ = end;
    return true;
  }
  // Reads the options of a regular expression at pos_ into `options`, then
  // writes them as the C string that follows the pattern.
  bool Options(std::string& options) {
    if (!ShortString(options)) return false;
    if (options.find('\0') != std::string::npos)
      return Fail("regular-expression options hold a NUL character");
    return Put(options.c_str(), options.size() + 1);
  }

  // {"$timestamp": {"t": <uint32>, "i": <uint32>}}, either order.
  bool TimestampValue() {
    if (Peek() != '{') return Fail("an invalid $timestamp");
    ++pos_;
    std::string key;
    uint32_t t = 0, inc = 0;
    bool have_t = false, have_i = false;
    for (int i = 0; i < 2; ++i) {
      if (i == 1 && !Expect(',', "an invalid $timestamp")) return false;
      if (!Key(key)) return false;
      Blanks();
      std::string_view number;
      bool whole = false;
      uint32_t v = 0;
      if (!NumberText(number, whole) || !whole || !WholeNumber(number, v)) {
        return Fail("an invalid $timestamp");
      }
      if (key == "t" && !have_t) {
        have_t = true;
        t = v;
      } else if (key == "i" && !have_i) {
        have_i = true;
        inc = v;
      } else {
        return Fail("an invalid $timestamp");
      }
    }
    if (!Expect('}', "an invalid $timestamp")) return false;
    return Int64(static_cast<int64_t>(uint64_t{t} << 32 | inc));
  }

  // {"$code": <text>} or {"$code": <text>, "$scope": <document>}.
  bool CodeValue(size_t type_at, int depth) {
    // Written as code with scope (total length first), the total taken out
    // again when no scope follows.
    size_t at = out_.size();
    if (!Int32(0) || !StringValue()) return false;
    Blanks();
    if (Peek() != ',') {
      out_.erase(at, 4);
      SetType(type_at, kCode);
      return true;
    }
    ++pos_;
    std::string key;
    if (!Key(key) || key != "$scope") return Fail("an invalid $code");
    Blanks();
    if (Peek() != '{') return Fail("an invalid $scope");
    if (!Document(depth + 1)) return false;
    PatchLength(at, at);
    SetType(type_at, kCodeWScope);
    return true;
  }

  // {"$dbPointer": {"$ref": <text>, "$id": {"$oid": <hex>}}}, either order.
  bool DbPointerValue() {
    if (Peek() != '{') return Fail("an invalid $dbPointer");
    ++pos_;
    std::string key, hex;
    uint8_t oid[12];
    bool have_ref = false, have_id = false;
    for (int i = 0; i < 2; ++i) {
      if (i == 1 && !Expect(',', "an invalid $dbPointer")) return false;
      if (!Key(key)) return false;
      Blanks();
      if (key == "$ref" && !have_ref) {
        have_ref = true;
        if (!StringValue()) return false;
      } else if (key == "$id" && !have_id) {
        have_id = true;
        if (Peek() != '{') return Fail("an invalid $dbPointer");
        ++pos_;
        if (!Key(key) || key != "$oid") return Fail("an invalid $dbPointer");
        Blanks();
        if (!ShortString(hex) || !HexBytes(hex, oid, 12)) return Fail("an invalid $oid");
        if (!Expect('}', "an invalid $dbPointer")) return false;
      } else {
        return Fail("an invalid $dbPointer");
      }
    }
    if (!Expect('}', "an invalid $dbPointer")) return false;
    return Put(oid, 12);
  }

  std::string_view in_;
  size_t pos_ = 0;
  std::string& out_;
  size_t max_;
  const char* what_ = nullptr;  // the first failure
  size_t at_ = 0;               // where it was met
  bool too_large_ = false;
};

}  // namespace

bool IsBlankLine(std::string_view line) {
  for (char c : line) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

Error JsonLineToBson(std::string_view line, std::string& out, size_t max_bytes) {
  return LineParser(line, out, max_bytes).Run();
}

lib_util::Result<mongo::BsonDoc> ParseJsonLine(std::string_view line, size_t max_bytes) {
  std::string bytes;
  if (auto err = JsonLineToBson(line, bytes, max_bytes)) return {mongo::BsonDoc(), err};
  bson_t view;
  if (!bson_init_static(&view, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) {
    return {mongo::BsonDoc(), Error("the document does not read")};
  }
  return {mongo::BsonDoc(&view), Error()};
}

}  // namespace data_save::transfer
