// The facility's Extended JSON, without a server: what each BSON value is
// written as, what each line is read as, and that every written line reads
// back to the same document.
#include "adapters/data_save/collection_transfer/ejson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/error_matchers.h"

using test_support::IsOk;
using testing::Not;

namespace data_save_test {

namespace mongo = data_save::mongo;
using data_save::transfer::AppendRelaxedJson;
using data_save::transfer::IsBlankLine;
using data_save::transfer::JsonLineToBson;
using data_save::transfer::ParseJsonLine;

namespace {

using mongo::BsonDoc;

// Turns a document into its relaxed line through AppendRelaxedJson. A failure is reported without
// ending the test, so the caller still compares whatever text was written.
std::string Written(const BsonDoc& doc) {
  std::string out;
  auto err = AppendRelaxedJson(doc.view(), out);
  EXPECT_THAT(err, IsOk());
  return out;
}

// Prints a document with libbson's own canonical writer, so what the reader built is judged
// independently of the writer under test. Canonical form names the type of each number, which lets
// a comparison tell an int32 from an int64 or a double.
std::string Canonical(const bson_t* doc) {
  // libbson answers null for a document it can't walk, which becomes "<invalid>" and so matches no
  // expected text. The buffer belongs to the caller and must go back through bson_free, which
  // accepts null.
  char* text = bson_as_canonical_extended_json(doc, nullptr);
  std::string out = text ? text : "<invalid>";
  bson_free(text);
  return out;
}

// Each case puts one value under the key "v" and compares the whole line. The dates pin where the
// form changes: 253402300799999 is the last millisecond of year 9999 and is written as text, one
// more falls back to $numberLong, and so does anything before 1970. A fraction appears only when
// there are milliseconds to show, and a whole double keeps ".0" so that it isn't read back as an
// integer.
TEST(RelaxedJsonWriter, WritesEachValueAsOtherReadersExpect) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table can't capture anything; each builds
    // its value from constants alone.
    void (*append)(bson_t*);
    const char* json;
  };
  // clang-format off
  const Case cases[] = {
      {"whole double", [](bson_t* b) { bson_append_double(b, "v", -1, 12.0); }, "12.0"},
      {"negative zero", [](bson_t* b) { bson_append_double(b, "v", -1, -0.0); }, "-0.0"},
      {"shortest double", [](bson_t* b) { bson_append_double(b, "v", -1, 0.1); }, "0.1"},
      {"large double", [](bson_t* b) { bson_append_double(b, "v", -1, 1e300); }, "1e+300"},
      {"infinity",
       [](bson_t* b) { bson_append_double(b, "v", -1, std::numeric_limits<double>::infinity()); },
       R"({"$numberDouble":"Infinity"})"},
      {"nan", [](bson_t* b) { bson_append_double(b, "v", -1, std::nan("")); },
       R"({"$numberDouble":"NaN"})"},
      {"int32", [](bson_t* b) { bson_append_int32(b, "v", -1, -7); }, "-7"},
      {"int64", [](bson_t* b) { bson_append_int64(b, "v", -1, 5000000000); }, "5000000000"},
      {"epoch", [](bson_t* b) { bson_append_date_time(b, "v", -1, 0); },
       R"({"$date":"1970-01-01T00:00:00Z"})"},
      {"milliseconds", [](bson_t* b) { bson_append_date_time(b, "v", -1, 1709287200123); },
       R"({"$date":"2024-03-01T10:00:00.123Z"})"},
      {"last four-digit year",
       [](bson_t* b) { bson_append_date_time(b, "v", -1, 253402300799999); },
       R"({"$date":"9999-12-31T23:59:59.999Z"})"},
      {"year 10000", [](bson_t* b) { bson_append_date_time(b, "v", -1, 253402300800000); },
       R"({"$date":{"$numberLong":"253402300800000"}})"},
      {"before 1970", [](bson_t* b) { bson_append_date_time(b, "v", -1, -1); },
       R"({"$date":{"$numberLong":"-1"}})"},
      {"zero instant", [](bson_t* b) { bson_append_date_time(b, "v", -1, -62135596800000); },
       R"({"$date":{"$numberLong":"-62135596800000"}})"},
      {"text", [](bson_t* b) { bson_append_utf8(b, "v", -1, "caf\xc3\xa9 \"q\" \\ \x01\n/", -1); },
       R"("café \"q\" \\ \u0001\n/")"},
      {"embedded nul", [](bson_t* b) { bson_append_utf8(b, "v", -1, "a\0b", 3); }, R"("a\u0000b")"},
      {"bool", [](bson_t* b) { bson_append_bool(b, "v", -1, true); }, "true"},
      {"null", [](bson_t* b) { bson_append_null(b, "v", -1); }, "null"},
      {"empty document",
       [](bson_t* b) {
         // The begin call sets up the child inside the parent's buffer, so it needs no
         // initialisation here, and the parent must not be appended to until the matching end
         // call.
         bson_t child;
         bson_append_document_begin(b, "v", -1, &child);
         bson_append_document_end(b, &child);
       }, "{}"},
      {"array",
       [](bson_t* b) {
         bson_t child;
         bson_append_array_begin(b, "v", -1, &child);
         // BSON arrays are documents whose keys are the indexes, and libbson leaves it to the
         // caller to supply "0", "1" and so on. The writer has to drop those keys to give [1,"x"].
         bson_append_int32(&child, "0", -1, 1);
         bson_append_utf8(&child, "1", -1, "x", -1);
         bson_append_array_end(b, &child);
       }, R"([1,"x"])"},
      {"object id",
       [](bson_t* b) {
         bson_oid_t oid;
         bson_oid_init_from_string(&oid, "65e1a7000000000000000001");
         bson_append_oid(b, "v", -1, &oid);
       }, R"({"$oid":"65e1a7000000000000000001"})"},
      {"binary",
       [](bson_t* b) {
         // Four bytes don't fill whole groups of three, so the base64 text ends in padding: "abcd"
         // gives "YWJjZA==". The user subtype is written as two hex digits, "80".
         const uint8_t data[] = {'a', 'b', 'c', 'd'};
         bson_append_binary(b, "v", -1, BSON_SUBTYPE_USER, data, 4);
       }, R"({"$binary":{"base64":"YWJjZA==","subType":"80"}})"},
      {"regex", [](bson_t* b) { bson_append_regex(b, "v", -1, "^a\"", "im"); },
       R"({"$regularExpression":{"pattern":"^a\"","options":"im"}})"},
      {"timestamp", [](bson_t* b) { bson_append_timestamp(b, "v", -1, 7, 2); },
       R"({"$timestamp":{"t":7,"i":2}})"},
      {"decimal",
       [](bson_t* b) {
         // Decimal128 keeps its trailing zero, so "1.50" must not come out as "1.5".
         bson_decimal128_t d;
         bson_decimal128_from_string("1.50", &d);
         bson_append_decimal128(b, "v", -1, &d);
       }, R"({"$numberDecimal":"1.50"})"},
      {"min key", [](bson_t* b) { bson_append_minkey(b, "v", -1); }, R"({"$minKey":1})"},
  };
  // clang-format on
  for (const auto& c : cases) {
    // A new document for each case, since the expected line has room for just one field.
    BsonDoc doc;
    c.append(doc.get());
    EXPECT_EQ(Written(doc), std::string("{\"v\":") + c.json + "}") << c.name;
  }
}

// Counts one replacement for each longest piece that could have begun a valid sequence, not one
// for each run of bad bytes. E2 82 before "A" is a good start cut short, so it gives one; C0 can't
// begin any sequence, so C0 AF gives two; A0 can't follow ED, so the surrogate's three bytes give
// three. The last case holds the lowest and highest code points around the gaps and must pass
// unchanged.
TEST(RelaxedJsonWriter, WritesUFFFDInPlaceOfEachIllFormedSequence) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  struct Case {
    const char* name;
    std::string text;
    std::string json;  // the JSON string's content
    size_t replaced;
  };
  // clang-format off
  const Case cases[] = {
      {"latin-1 name", "caf\xe9 ok", "caf" + r + " ok", 1},
      {"lone byte", "\xff", r, 1},
      {"stray continuation",
       "a\x80\x80"
       "b", "a" + r + r + "b", 2},
      {"truncated three-byte sequence",
       "\xe2\x82"
       "A", r + "A", 1},
      {"truncated at the end", "a\xf0\x9f\x98", "a" + r, 1},
      {"overlong", "\xc0\xaf", r + r, 2},
      {"surrogate", "\xed\xa0\x80", r + r + r, 3},
      {"above U+10FFFF", "\xf4\x90\x80\x80", r + r + r + r, 4},
      {"escapes around a bad byte", "\"\xff\n", "\\\"" + r + "\\n", 1},
      {"valid four-byte sequence", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", 0},
      {"valid bounds", "\xc2\x80\xe0\xa0\x80\xed\x9f\xbf\xf4\x8f\xbf\xbf",
       "\xc2\x80\xe0\xa0\x80\xed\x9f\xbf\xf4\x8f\xbf\xbf", 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    BsonDoc doc;
    // The length is passed explicitly, so the bytes are stored as they are in the table. libbson
    // takes it as an int, hence the cast.
    bson_append_utf8(doc.get(), "v", -1, c.text.data(), static_cast<int>(c.text.size()));
    std::string out;
    // No case expects 99, so the rows with no replacement pass only if the call sets the count
    // itself, and the others only if it doesn't add to what was there.
    size_t replaced = 99;
    // An error that tests false means success: replacing bad bytes is reported through the count
    // and is not a failure.
    EXPECT_FALSE(AppendRelaxedJson(doc.view(), out, &replaced)) << c.name;
    EXPECT_EQ(out, "{\"v\":\"" + c.json + "\"}") << c.name;
    EXPECT_EQ(replaced, c.replaced) << c.name;
  }
}

// One bad byte each in a key, an array element, a regex pattern and a code text makes the expected
// total of 4, which shows that the count adds up across nesting and kinds of text.
// AppendRelaxedJson is called directly because Written doesn't ask for the count.
TEST(RelaxedJsonWriter, ReplacesInKeysNestedValuesAndOtherTexts) {
  BsonDoc doc;
  bson_t* b = doc.get();
  bson_append_int32(b, "k\xff", -1, 1);
  bson_t child;
  bson_append_array_begin(b, "a", -1, &child);
  bson_append_utf8(&child, "0", -1, "\xfe", -1);
  bson_append_array_end(b, &child);
  bson_append_regex(b, "re", -1, "^\xe9", "i");
  bson_append_code(b, "c", -1, "\xe9");
  std::string out;
  size_t replaced = 0;

  EXPECT_FALSE(AppendRelaxedJson(doc.view(), out, &replaced));

  EXPECT_EQ(out,
            "{\"k\xEF\xBF\xBD\":1,\"a\":[\"\xEF\xBF\xBD\"],"
            "\"re\":{\"$regularExpression\":{\"pattern\":\"^\xEF\xBF\xBD\",\"options\":\"i\"}},"
            "\"c\":{\"$code\":\"\xEF\xBF\xBD\"}}");
  EXPECT_EQ(replaced, 4u);
  // The reader refuses raw bytes that aren't UTF-8, so a successful read shows that none was left
  // in the line.
  auto [back, err] = ParseJsonLine(out);
  EXPECT_THAT(err, IsOk()) << "the written line reads back: " << err.message();
}

// A bare number takes its type from how it is written: 2147483648 is one past the int32 range and
// becomes an int64, while 12.0 and 1e3 become doubles for their fraction or exponent. Date offsets
// are taken off, so 11:00+01:00 is 10:00Z. Digits past the millisecond are cut toward the earlier
// instant: 23:59:59.9995 on the last day of 1969 gives -1, where rounding would give 0.
TEST(JsonLineReader, ReadsRelaxedAndCanonicalLines) {
  struct Case {
    const char* line;
    const char* canonical;
  };
  const Case cases[] = {
      {R"({"a":1,"b":2147483648,"c":12.0,"d":1e3})",
       R"({ "a" : { "$numberInt" : "1" }, "b" : { "$numberLong" : "2147483648" }, )"
       R"("c" : { "$numberDouble" : "12.0" }, "d" : { "$numberDouble" : "1000.0" } })"},
      {R"({"t":{"$date":"2024-03-01T10:00:00.123Z"}})",
       R"({ "t" : { "$date" : { "$numberLong" : "1709287200123" } } })"},
      {R"({"t":{"$date":"2024-03-01T11:00:00+01:00"}})",
       R"({ "t" : { "$date" : { "$numberLong" : "1709287200000" } } })"},
      {R"({"t" : { "$date" : "2024-03-01T04:30:00.5-05:30" }})",
       R"({ "t" : { "$date" : { "$numberLong" : "1709287200500" } } })"},
      {R"({"t":{"$date":"2024-03-01T10:00:00.123456Z"}})",
       R"({ "t" : { "$date" : { "$numberLong" : "1709287200123" } } })"},
      {R"({"t":{"$date":"1969-12-31T23:59:59.9995Z"}})",
       R"({ "t" : { "$date" : { "$numberLong" : "-1" } } })"},
      {R"({"t":{"$date":{"$numberLong":"253402300800000"}}})",
       R"({ "t" : { "$date" : { "$numberLong" : "253402300800000" } } })"},
      {R"({"s":"$date","n":{"k":{"$date":"2024-03-01T10:00:00Z"}}})",
       R"({ "s" : "$date", "n" : { "k" : { "$date" : { "$numberLong" : "1709287200000" } } } })"},
      {R"({"n":{"$numberInt":"5"},"l":{"$numberLong":"7"},"d":{"$numberDouble":"12.0"}})",
       R"({ "n" : { "$numberInt" : "5" }, "l" : { "$numberLong" : "7" }, )"
       R"("d" : { "$numberDouble" : "12.0" } })"},
      {"  {\"a\":null,\"e\":{},\"l\":[]}  \r\n", R"({ "a" : null, "e" : {  }, "l" : [  ] })"},
      {R"({"q":"x \"}\" y"})", R"({ "q" : "x \"}\" y" })"},
  };
  for (const auto& c : cases) {
    auto [doc, err] = ParseJsonLine(c.line);
    EXPECT_THAT(err, IsOk()) << c.line << ": " << err.message();
    // Compared even when the read failed, so a failing case also shows what document came back.
    EXPECT_EQ(Canonical(doc.view()), c.canonical) << c.line;
  }
}

TEST(JsonLineReader, ReadsEveryTypeWrapperInEachOfItsForms) {
  const std::string oid = "65e1a7000000000000000001";
  struct Case {
    std::string value;      // the JSON of the value of "v"
    std::string canonical;  // libbson's canonical form of that value
  };
  // Some forms are read more loosely than they are written: base64 may lack its padding, a subtype
  // may have one digit, and the older $binary with $type and $regex with $options are accepted. A
  // $ key alone doesn't make a wrapper: "$foo", and "$regex" holding an object, stay ordinary
  // documents. Among the bare numbers, -0 loses its sign as an int32, and -2147483649, one below
  // the int32 range, becomes an int64.
  const Case cases[] = {
      {R"({"$oid":")" + oid + R"("})", R"({ "$oid" : ")" + oid + R"(" })"},
      {R"({"\u0024oid":")" + oid + R"("})", R"({ "$oid" : ")" + oid + R"(" })"},
      {R"({"$date":1709287200123})", R"({ "$date" : { "$numberLong" : "1709287200123" } })"},
      {R"({"$numberDouble":"-Infinity"})", R"({ "$numberDouble" : "-Infinity" })"},
      {R"({"$numberDouble":"NaN"})", R"({ "$numberDouble" : "NaN" })"},
      {R"({"$numberDecimal":"1.50"})", R"({ "$numberDecimal" : "1.50" })"},
      {R"({"$numberLong":"-9223372036854775808"})",
       R"({ "$numberLong" : "-9223372036854775808" })"},
      {R"({"$binary":{"subType":"80","base64":"YWJjZA=="}})",
       R"({ "$binary" : { "base64" : "YWJjZA==", "subType" : "80" } })"},
      {R"({"$binary":{"base64":"YWJjZA","subType":"0"}})",
       R"({ "$binary" : { "base64" : "YWJjZA==", "subType" : "00" } })"},
      {R"({"$binary":"YWJj","$type":"00"})",
       R"({ "$binary" : { "base64" : "YWJj", "subType" : "00" } })"},
      {R"({"$binary":{"base64":"YWJj","subType":"02"}})",
       R"({ "$binary" : { "base64" : "YWJj", "subType" : "02" } })"},
      {R"({"$binary":{"base64":"","subType":"00"}})",
       R"({ "$binary" : { "base64" : "", "subType" : "00" } })"},
      {R"({"$uuid":"00112233-4455-6677-8899-aabbccddeeff"})",
       R"({ "$binary" : { "base64" : "ABEiM0RVZneImaq7zN3u/w==", "subType" : "04" } })"},
      {R"({"$regularExpression":{"options":"i","pattern":"^a\"\/"}})",
       R"({ "$regularExpression" : { "pattern" : "^a\"/", "options" : "i" } })"},
      {R"({"$regex":"^a","$options":"im"})",
       R"({ "$regularExpression" : { "pattern" : "^a", "options" : "im" } })"},
      {R"({"$regex":{"$in":[1]}})", R"({ "$regex" : { "$in" : [ { "$numberInt" : "1" } ] } })"},
      {R"({"$timestamp":{"i":2,"t":4294967295}})",
       R"({ "$timestamp" : { "t" : 4294967295, "i" : 2 } })"},
      {R"({"$code":"x = 1"})", R"({ "$code" : "x = 1" })"},
      {R"({"$code":"x","$scope":{"a":1}})",
       R"({ "$code" : "x", "$scope" : { "a" : { "$numberInt" : "1" } } })"},
      {R"({"$symbol":"s"})", R"({ "$symbol" : "s" })"},
      {R"({"$dbPointer":{"$id":{"$oid":")" + oid + R"("},"$ref":"c"}})",
       R"({ "$dbPointer" : { "$ref" : "c", "$id" : { "$oid" : ")" + oid + R"(" } } })"},
      {R"({"$minKey":1})", R"({ "$minKey" : 1 })"},
      {R"({"$maxKey":1})", R"({ "$maxKey" : 1 })"},
      {R"({"$undefined":true})", R"({ "$undefined" : true })"},
      {R"({"$foo":1,"$bar":[]})", R"({ "$foo" : { "$numberInt" : "1" }, "$bar" : [  ] })"},
      {R"("\u00e9\ud83d\ude00\/\u0000")", "\"\xc3\xa9\xf0\x9f\x98\x80/\\u0000\""},
      {"-0", R"({ "$numberInt" : "0" })"},
      {"-2147483649", R"({ "$numberLong" : "-2147483649" })"},
      {"1E2", R"({ "$numberDouble" : "100.0" })"},
  };
  for (const auto& c : cases) {
    // The reader takes only a whole object as a line, so the value is wrapped under "v"; the
    // expected text below is wrapped the same way, with libbson's spacing.
    const std::string line = R"({"v":)" + c.value + "}";
    auto [doc, err] = ParseJsonLine(line);
    EXPECT_THAT(err, IsOk()) << line << ": " << err.message();
    EXPECT_EQ(Canonical(doc.view()), "{ \"v\" : " + c.canonical + " }") << line;
  }
}

// The number is 2 to the 64th, which a double holds exactly, so the value can be compared with
// plain equality.
TEST(JsonLineReader, AnIntegerPastSixtyFourBitsIsADouble) {
  auto [doc, err] = ParseJsonLine(R"({"v":18446744073709551616})");
  ASSERT_THAT(err, IsOk());
  bson_iter_t it;
  // These checks end the test on failure, because an iterator that found nothing has no value to
  // read.
  ASSERT_TRUE(bson_iter_init_find(&it, doc.view(), "v"));
  ASSERT_EQ(bson_iter_type(&it), BSON_TYPE_DOUBLE);
  EXPECT_EQ(bson_iter_double(&it), 18446744073709551616.0);
}

// The document is refused as soon as it would grow past its limit: the
// bytes written never pass it, however large the line would build.
TEST(JsonLineReader, ADocumentPastItsLimitIsRefusedBeforeItIsBuilt) {
  // {"s":"x...x"}: 4 + 1 + 2 + 4 + 100 + 1 + 1 = 113 bytes of BSON.
  const std::string text = R"({"s":")" + std::string(100, 'x') + R"("})";
  // The same output string is passed to each call below, so each one must also cope with what the
  // call before left in it.
  std::string out;
  // The limit is inclusive: a document of exactly 113 bytes is accepted, and 112 refuses the same
  // line.
  EXPECT_THAT(JsonLineToBson(text, out, 113), IsOk());
  EXPECT_EQ(out.size(), 113u);
  EXPECT_EQ(JsonLineToBson(text, out, 112).message(), "the document is larger than 112 bytes");
  // The string held 113 bytes from the call before, so this also shows that a refusal doesn't
  // leave the older, larger document in place.
  EXPECT_LE(out.size(), 112u);

  // About 13 bytes of BSON for each 2 bytes of the line.
  std::string array = R"({"a":[1)";
  // A million and one elements make about 2 MB of text and far more BSON, so the 1 MiB limit is
  // reached well before the line ends.
  for (int i = 0; i < 1000000; ++i) array += ",1";
  array += "]}";
  EXPECT_EQ(JsonLineToBson(array, out, 1 << 20).message(),
            "the document is larger than 1048576 bytes");
  EXPECT_LE(out.size(), size_t{1} << 20);
  // Escapes build less than their text: within the limit.
  std::string escaped = R"({"s":")";
  // Each six-character escape becomes the single byte "A". The document is then 4 + 1 + 2 + 4 +
  // 1000 + 1 + 1 = 1013 bytes, exactly the limit given, though the text is about six times as
  // long.
  for (int i = 0; i < 1000; ++i) escaped += R"(\u0041)";
  escaped += R"("})";
  EXPECT_THAT(JsonLineToBson(escaped, out, 1013), IsOk());
  // A binary is decoded straight into the document, and checked as it is.
  std::string binary =
      R"({"b":{"$binary":{"base64":")" + std::string(4000, 'A') + R"(","subType":"00"}}})";
  // 4000 base64 characters decode to 3000 bytes. Around them come 4 for the document's length, 1
  // for the type, 2 for the key, 4 for the data's length, 1 for the subtype and 1 for the end:
  // 3013, so 3012 is one too few.
  EXPECT_EQ(JsonLineToBson(binary, out, 3012).message(), "the document is larger than 3012 bytes");
  EXPECT_THAT(JsonLineToBson(binary, out, 3013), IsOk());
  EXPECT_EQ(out.size(), 3013u);
}

TEST(JsonLineReader, NestingIsBoundedAt200Levels) {
  // Builds the given number of arrays inside one outer object, so nested(2) is {"a":[[]]}. The
  // outer object isn't part of the number: 200 arrays within it are accepted and 201 are not.
  auto nested = [](int levels) {
    return R"({"a":)" + std::string(levels, '[') + std::string(levels, ']') + "}";
  };
  EXPECT_THAT(ParseJsonLine(nested(200)).second, IsOk());
  EXPECT_THAT(ParseJsonLine(nested(201)).second, Not(IsOk()));
  EXPECT_THAT(ParseJsonLine(nested(100000)).second, Not(IsOk())) << "and no stack overflow";
}

// Beyond broken JSON, the refusals cover values that BSON can't hold or a wrapper doesn't allow.
// An escaped NUL is refused in a key and in a pattern, which BSON stores as NUL-terminated text,
// though string values may contain one. A number too large for its wrapper, such as 2147483648 in
// $numberInt, isn't widened, and 1e400 doesn't turn into infinity. One base64 character carries
// only 6 bits, too few for a byte, so "Y" fails.
TEST(JsonLineReader, RefusesWhatIsNotOneObject) {
  for (const char* line :
       {"",
        "   ",
        "[1,2]",
        "42",
        "{\"a\":1} {\"b\":2}",
        "{\"a\":1}}",
        "{\"a\":",
        "{\"a\":1,}",
        "{a:1}",
        "{\"a\":\"\xff\"}",
        "{\"t\":{\"$date\":\"yesterday\"}}",
        "{\"a\":\"x\ty\"}",
        "{\"a\":\"\\ud800\"}",
        "{\"a\":\"\\udc00\\ud800\"}",
        "{\"a\\u0000b\":1}",
        "{\"a\":\"\\x\"}",
        "{\"a\":01}",
        "{\"a\":1.}",
        "{\"a\":+1}",
        "{\"a\":1e400}",
        "{\"a\":tru}",
        "{\"a\":[1,]}",
        "{\"o\":{\"$oid\":\"65e1\"}}",
        "{\"o\":{\"$oid\":\"65e1a7000000000000000001\",\"x\":1}}",
        "{\"n\":{\"$numberInt\":\"2147483648\"}}",
        "{\"n\":{\"$numberLong\":\"1.5\"}}",
        "{\"n\":{\"$numberDouble\":\"inf\"}}",
        "{\"n\":{\"$numberDecimal\":\"x\"}}",
        "{\"b\":{\"$binary\":{\"base64\":\"YW*j\",\"subType\":\"00\"}}}",
        "{\"b\":{\"$binary\":{\"base64\":\"Y\",\"subType\":\"00\"}}}",
        "{\"b\":{\"$binary\":{\"base64\":\"YQ==YQ==\",\"subType\":\"00\"}}}",
        "{\"b\":{\"$binary\":{\"base64\":\"YQ==\"}}}",
        "{\"u\":{\"$uuid\":\"00112233445566778899aabbccddeeff\"}}",
        "{\"r\":{\"$regularExpression\":{\"pattern\":\"a\\u0000\",\"options\":\"\"}}}",
        "{\"t\":{\"$timestamp\":{\"t\":-1,\"i\":0}}}",
        "{\"c\":{\"$code\":\"x\",\"$scope\":1}}",
        "{\"m\":{\"$minKey\":2}}",
        "{\"m\":{\"$undefined\":false}}"}) {
    auto [doc, err] = ParseJsonLine(line);
    EXPECT_THAT(err, Not(IsOk())) << line;
  }
}

// ParseJsonLine refuses an empty or blank line as an error, so a caller that wants to skip such
// lines has to ask IsBlankLine first.
TEST(JsonLineReader, BlankLinesAreTold) {
  EXPECT_TRUE(IsBlankLine(""));
  EXPECT_TRUE(IsBlankLine(" \t\r\n"));
  EXPECT_FALSE(IsBlankLine(" {} "));
}

// Fields repeat the keys "d", "t", "l" and "bin" on purpose: BSON allows it, and the reader must
// keep each one, in order. Only values that relaxed form can carry without losing their type
// belong here.
TEST(RelaxedJsonRoundTrip, EveryWrittenLineReadsBackToTheSameDocument) {
  BsonDoc doc;
  bson_t* b = doc.get();
  bson_oid_t oid;
  bson_oid_init_from_string(&oid, "65e1a7000000000000000001");
  bson_append_oid(b, "_id", -1, &oid);
  // These test that the shortest text still names the same double: -0.0 must keep its sign, 5e-324
  // is the smallest positive double, and 9007199254740993 lies between two doubles, so the literal
  // itself is already rounded to 9007199254740992.
  for (double d : {12.0, -0.0, 0.1, 1.0 / 3, 1e300, 5e-324, -2.5e-7, 9007199254740993.0}) {
    bson_append_double(b, "d", -1, d);
  }
  // Takes values from both sides of the switch between date text and $numberLong, so both forms
  // are read back.
  for (int64_t ms : {int64_t{0},
                     int64_t{-1},
                     int64_t{1709287200123},
                     int64_t{253402300799999},
                     int64_t{253402300800000},
                     int64_t{-62135596800000}}) {
    bson_append_date_time(b, "t", -1, ms);
  }
  bson_append_int32(b, "i", -1, INT32_MIN);
  bson_append_int64(b, "l", -1, INT64_MAX);
  // The smallest positive value that needs 64 bits, so a bare number in the line still reads back
  // as an int64. INT32_MAX is widened before the addition, which would overflow as an int.
  bson_append_int64(b, "l", -1, int64_t{INT32_MAX} + 1);
  bson_append_utf8(b, "s", -1, "\x01\x1f\"\\/\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", -1);
  const uint8_t bytes[] = {0, 1, 2, 254, 255};
  // Lengths 5, 4 and 3 give base64 with one, two and no padding characters.
  bson_append_binary(b, "bin", -1, BSON_SUBTYPE_BINARY, bytes, 5);
  bson_append_binary(b, "bin", -1, BSON_SUBTYPE_BINARY, bytes, 4);
  bson_append_binary(b, "bin", -1, BSON_SUBTYPE_BINARY, bytes, 3);
  bson_append_maxkey(b, "max", -1);
  bson_append_code(b, "code", -1, "x = 1");
  bson_t nested;
  bson_append_document_begin(b, "n", -1, &nested);
  bson_append_date_time(&nested, "far", -1, 253402300800000);
  bson_append_null(&nested, "null", -1);
  // The nested document must be closed before the parent is read; until then the parent isn't a
  // complete document.
  bson_append_document_end(b, &nested);

  std::string line = Written(doc);
  auto [back, err] = ParseJsonLine(line);
  // Ends the test here on failure, since comparing with a document that wasn't read would only add
  // noise.
  ASSERT_THAT(err, IsOk()) << err.message() << "\n" << line;
  // bson_equal compares the raw bytes, so field order, number types and the sign of zero all have
  // to survive, not just equal values.
  EXPECT_TRUE(bson_equal(doc.view(), back.view())) << Canonical(doc.view()) << "\n"
                                                   << Canonical(back.view()) << "\n"
                                                   << line;
}

}  // namespace
}  // namespace data_save_test
