// The record engine on its own, through small records that use every kind of
// field: element types, key rules, inline and nested records, lists, any
// values, enums, omit-when-empty, strict BSON reading, lenient JSON reading,
// and the log text forms.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "lib_util/log/format.h"
#include "lib_util/record/internal/codec.h"
#include "support/bson_text.h"
#include "support/clock.h"
#include "support/error_matchers.h"

using test_support::IsOk;
using testing::Not;

namespace lib_util_test {
namespace {

using lib_util::Instant;
using lib_util::record::Any;
using lib_util::record::List;
using test_support::At;
using test_support::Canon;
using test_support::CanonOf;
using test_support::Doc;
using test_support::DocumentOf;
using test_support::kTestTime;
using test_support::Parse;
using ::testing::HasSubstr;
namespace rec = lib_util::record;

enum class Color : uint8_t { kNone = 0, kRed = 1, kBlue = 2 };
// The parameter only selects the overload for this enum. The table works both ways for fields
// marked kEnumText: kBlue is written as "blue", and a text that is not listed, such as "green", is
// refused on reading.
constexpr auto EnumNames(Color) {
  return std::array{std::pair{Color::kNone, std::string_view("")},
                    std::pair{Color::kRed, std::string_view("red")},
                    std::pair{Color::kBlue, std::string_view("blue")}};
}
// Has no name table, so it is stored as its number, and its int16_t base sets the range: 7 is read
// as kAuto, 40000 is refused.
enum class Mode : int16_t { kOff = 0, kAuto = 7 };

struct Head {
  std::string Name;
  std::string Id;
  friend bool operator==(const Head&, const Head&) = default;
};
CTL_RECORD(Head, CTL_FIELD(Name, "name", "name"), CTL_FIELD(Id, "id", "id"));

struct Inner {
  std::string Label;
  double Value = 0;
  friend bool operator==(const Inner&, const Inner&) = default;
};
CTL_RECORD(Inner, CTL_FIELD(Label, "label", "label"), CTL_FIELD(Value, "value", "value"));

// One field of every kind.
struct Every {
  // The qualified type is needed because the member has the same name as its type; Nested, whose
  // name differs, follows the same style.
  lib_util_test::Head Head;
  std::string Text;
  bool Flag = false;
  double D = 0;
  float F = 0;
  int8_t I8 = 0;
  int16_t I16 = 0;
  int32_t I32 = 0;
  int64_t I64 = 0;
  uint8_t U8 = 0;
  uint16_t U16 = 0;
  uint32_t U32 = 0;
  uint64_t U64 = 0;
  Instant When;
  Color Shade = Color::kNone;
  Mode Run = Mode::kOff;
  lib_util_test::Inner Nested;
  // A List tells "never filled" (null) from "emptied" (an empty array).
  List<std::string> Names;
  List<lib_util_test::Inner> Items;
  // A plain vector next to the List fields: left empty, it is written as null.
  std::vector<int32_t> Codes;
  Any Extra;
  std::string Password;
  std::string Scratch;
  friend bool operator==(const Every&, const Every&) = default;
};
// The order of this table is the order of keys in documents, JSON and log text. The first key is
// for BSON, the second for JSON. Where both are empty, as for I16, the field name serves: "i16" in
// documents, "I16" in JSON. Scratch takes part in log text only.
CTL_RECORD(Every,
           CTL_FIELD(Head, "", "", kInline),
           CTL_FIELD(Text, "text", "text"),
           CTL_FIELD(Flag, "flag", "flag"),
           CTL_FIELD(D, "d", "d"),
           CTL_FIELD(F, "f", "f"),
           CTL_FIELD(I8, "i8", "i8"),
           CTL_FIELD(I16, "", ""),  // keys of its own: none
           CTL_FIELD(I32, "i32", "i32"),
           CTL_FIELD(I64, "i64", "i64"),
           CTL_FIELD(U8, "u8", "u8"),
           CTL_FIELD(U16, "u16", "u16"),
           CTL_FIELD(U32, "u32", "u32"),
           CTL_FIELD(U64, "u64", "u64"),
           CTL_FIELD(When, "when", "when"),
           CTL_FIELD(Shade, "shade", "shade", kEnumText),
           CTL_FIELD(Run, "run", "run"),
           CTL_FIELD(Nested, "nested", "nested"),
           CTL_FIELD(Names, "names", "names"),
           CTL_FIELD(Items, "items", "items"),
           CTL_FIELD(Codes, "codes", "codes"),
           CTL_FIELD(Extra, "extra", "extra"),
           CTL_FIELD(Password, "password", "password", kSecret),
           CTL_FIELD(Scratch, "", "", kNotStored | kNoJson));

// An inline record that repeats a key of the record holding it.
struct Shared {
  std::string Name;
  int32_t Code = 0;
  friend bool operator==(const Shared&, const Shared&) = default;
};
CTL_RECORD(Shared, CTL_FIELD(Name, "name", "name"), CTL_FIELD(Code, "code", "code"));
struct Outer {
  std::string Name;
  lib_util_test::Shared In;
  std::string Last;
  friend bool operator==(const Outer&, const Outer&) = default;
};
// In spreads its keys into the outer document, where "name" then has two candidates. Name stands
// before In, so it is the one that receives the value; moving In up would change that.
CTL_RECORD(Outer,
           CTL_FIELD(Name, "name", "name"),
           CTL_FIELD(In, "", "in", kInlineBson),
           CTL_FIELD(Last, "last", "last"));

// Omit-when-empty, in documents and JSON separately.
struct Sparse {
  std::string Text;
  int32_t Count = 0;
  bool On = false;
  double Ratio = 0;
  Instant At;
  List<int32_t> Ids;
  lib_util_test::Inner Sub;
  Any Extra;
  friend bool operator==(const Sparse&, const Sparse&) = default;
};
// Text is left out of documents only and Count out of JSON only, so a default Sparse shows the two
// rules apart. The remaining fields ask for both.
CTL_RECORD(Sparse,
           CTL_FIELD(Text, "text", "text", kOmitBsonEmpty),
           CTL_FIELD(Count, "count", "count", kOmitJsonEmpty),
           CTL_FIELD(On, "on", "on", kOmitEmpty),
           CTL_FIELD(Ratio, "ratio", "ratio", kOmitEmpty),
           CTL_FIELD(At, "at", "at", kOmitEmpty),
           CTL_FIELD(Ids, "ids", "ids", kOmitEmpty),
           CTL_FIELD(Sub, "sub", "sub", kOmitEmpty),
           CTL_FIELD(Extra, "extra", "extra", kOmitEmpty));

// Items and Codes stay unfilled, so tests see how a missing list is written. The values are chosen
// to show conversions: 0.1f is not exact as a double, 5000000000 does not fit in int32, and
// Scratch is filled to prove that it is left out.
Every Sample() {
  Every e;
  e.Head = {"n1", "id1"};
  e.Text = "hello";
  e.Flag = true;
  e.D = 2.5;
  e.F = 0.1f;
  e.I8 = -8;
  e.I16 = -16;
  e.I32 = -32;
  e.I64 = 5000000000;
  e.U8 = 8;
  e.U16 = 16;
  e.U32 = 32;
  e.U64 = 64;
  e.When = kTestTime;
  e.Shade = Color::kBlue;
  e.Run = Mode::kAuto;
  e.Nested = {"in", 1.5};
  e.Names = {"a", "b"};
  e.Extra = Any(12.5);
  e.Password = "s3cret";
  e.Scratch = "temp";
  return e;
}

// Returns the error without asserting, so that refusals can be tested too. The error counts as
// true on failure.
template <class R>
lib_util::Error Read(const std::string& ext_json, R& r) {
  Doc d = Parse(ext_json);
  return rec::FromBson(d.get(), r);
}

// ------------------------------------------------------------------ writing

TEST(RecordBsonWrite, EveryElementTypeKeyAndOrder) {
  // I8, U8, I16 and U16 become int32, and U32 and U64 become int64 even for small values such as
  // 32. The float is widened, which exposes its true value 0.10000000149011612. Scratch is absent,
  // and the password is written as it is.
  EXPECT_EQ(DocumentOf(Sample()),
            CanonOf(R"({"name": "n1", "id": "id1", "text": "hello", "flag": true,
      "d": {"$numberDouble": "2.5"}, "f": {"$numberDouble": "0.10000000149011612"},
      "i8": {"$numberInt": "-8"}, "i16": {"$numberInt": "-16"}, "i32": {"$numberInt": "-32"},
      "i64": {"$numberLong": "5000000000"},
      "u8": {"$numberInt": "8"}, "u16": {"$numberInt": "16"},
      "u32": {"$numberLong": "32"}, "u64": {"$numberLong": "64"},
      "when": {"$date": {"$numberLong": "1709287200123"}},
      "shade": "blue", "run": {"$numberInt": "7"},
      "nested": {"label": "in", "value": {"$numberDouble": "1.5"}},
      "names": ["a", "b"], "items": null, "codes": null,
      "extra": {"$numberDouble": "12.5"}, "password": "s3cret"})"));
}

TEST(RecordBsonWrite, Int64AsInt32WhenItFits) {
  // Both ends of the int32 range are still written as int32; the next value beyond each end, in
  // the loop below, becomes int64.
  for (int64_t v : {int64_t{0}, int64_t{-2147483648}, int64_t{2147483647}}) {
    Every e;
    e.I64 = v;
    EXPECT_THAT(DocumentOf(e), HasSubstr(R"("i64" : { "$numberInt" : ")" + std::to_string(v)));
  }
  for (int64_t v : {int64_t{2147483648}, int64_t{-2147483649}}) {
    Every e;
    e.I64 = v;
    EXPECT_THAT(DocumentOf(e), HasSubstr(R"("i64" : { "$numberLong" : ")" + std::to_string(v)));
  }
}

TEST(RecordBsonWrite, UnsignedAboveInt64IsRefusedNamingTheKey) {
  Every e;
  // BSON integers are signed, so 2 to the power of 63 is the first value without an int64 form.
  // One less, tried below, is still accepted.
  e.U64 = uint64_t{1} << 63;
  Doc d;
  auto err = rec::ToBson(e, d.get());
  ASSERT_THAT(err, Not(IsOk()));
  EXPECT_EQ(err.message(), "error encoding key u64: 9223372036854775808 overflows int64");

  e.U64 = std::numeric_limits<int64_t>::max();
  Doc ok;
  EXPECT_THAT(rec::ToBson(e, ok.get()), IsOk());
}

TEST(RecordBsonWrite, AKeyLibbsonRefusesIsAnErrorNamingTheReason) {
  Sparse s;
  // BSON keys end at their first NUL, so this one would be stored as "a". The error names the
  // record's field, extra, although the bad key lies inside its value.
  s.Extra = Any(Any::Document{{"ok", Any(1)}, {std::string("a\0b", 3), Any("x")}});
  Doc d;
  auto err = rec::ToBson(s, d.get());
  ASSERT_THAT(err, Not(IsOk()));
  EXPECT_EQ(err.message(), "error encoding key extra: a key must not hold a NUL byte");
}

TEST(RecordBsonWrite, ZeroInstantWrittenLikeAnyOtherAndFinerPartsDropped) {
  Every e;  // zero instant
  // The zero instant is the start of year 1, that is 62135596800000 milliseconds before 1970. It
  // is written as a date and not as null.
  EXPECT_THAT(DocumentOf(e),
              HasSubstr(R"("when" : { "$date" : { "$numberLong" : "-62135596800000" } })"));
  // Dropped, not rounded: 999 microseconds above .123 stay .123.
  e.When = kTestTime + std::chrono::microseconds(999);
  EXPECT_THAT(DocumentOf(e), HasSubstr(R"("$numberLong" : "1709287200123")"));
  // Before 1970 the finer part is dropped towards the past too.
  e.When = Instant::FromUnixMicros(-1500);
  EXPECT_THAT(DocumentOf(e), HasSubstr(R"("when" : { "$date" : { "$numberLong" : "-2" } })"));
}

TEST(RecordBsonWrite, ListsNeverFilledAreNullEmptiedAreArrays) {
  Every e;
  EXPECT_THAT(DocumentOf(e), HasSubstr(R"("names" : null)"));
  // Filling and clearing leaves the list empty but no longer nil, so it is written as an array.
  // Only reset brings back the state of a list that was never filled.
  e.Names.push_back("x");
  e.Names.clear();
  EXPECT_THAT(DocumentOf(e), HasSubstr(R"("names" : [  ])"));
  e.Names = List<std::string>::Empty();
  EXPECT_THAT(DocumentOf(e), HasSubstr(R"("names" : [  ])"));
  e.Names.reset();
  EXPECT_THAT(DocumentOf(e), HasSubstr(R"("names" : null)"));
  e.Items = {{"a", 1}, {"b", 2}};
  EXPECT_THAT(
      DocumentOf(e),
      HasSubstr(R"("items" : [ { "label" : "a", "value" : { "$numberDouble" : "1.0" } }, )"));
}

TEST(RecordBsonWrite, OmitWhenEmptyLeavesNestedRecordsIn) {
  // Count stays because its flag concerns JSON only, and Sub stays because a nested record is not
  // treated as empty even when its fields are all zero.
  EXPECT_EQ(DocumentOf(Sparse{}), CanonOf(R"({"count": {"$numberInt": "0"},
      "sub": {"label": "", "value": {"$numberDouble": "0.0"}}})"));
  Sparse s;
  s.Text = "t";
  s.Count = 3;
  s.On = true;
  s.Ratio = 0.5;
  s.At = kTestTime;
  s.Ids = {1};
  s.Extra = Any(false);  // holds a value: written although false
  EXPECT_EQ(DocumentOf(s), CanonOf(R"({"text": "t", "count": {"$numberInt": "3"}, "on": true,
      "ratio": {"$numberDouble": "0.5"}, "at": {"$date": {"$numberLong": "1709287200123"}},
      "ids": [{"$numberInt": "1"}], "sub": {"label": "", "value": {"$numberDouble": "0.0"}},
      "extra": false})"));
  // An emptied list is empty too.
  s.Ids.clear();
  // For omission nil and emptied are the same, unlike in the test above, where no omit flag is set
  // and the two are written differently.
  EXPECT_THAT(DocumentOf(s), ::testing::Not(HasSubstr("ids")));
}

TEST(RecordBsonWrite, AnyHoldsEveryKindAndNothingIsLeftOut) {
  struct Case {
    Any value;
    std::string expected;  // canonical form of {"extra": ...}, or {} when left out
  };
  const std::vector<Case> cases = {
      {Any(), R"({})"},
      {Any(true), R"({"extra": true})"},
      {Any(5), R"({"extra": {"$numberInt": "5"}})"},
      {Any(int64_t{5000000000}), R"({"extra": {"$numberLong": "5000000000"}})"},
      {Any(12.5), R"({"extra": {"$numberDouble": "12.5"}})"},
      {Any("on"), R"({"extra": "on"})"},
      {Any(kTestTime), R"({"extra": {"$date": {"$numberLong": "1709287200123"}}})"},
      {Any(Any::Array{Any(1), Any("a")}), R"({"extra": [{"$numberInt": "1"}, "a"]})"},
      {Any(Any::Array{Any(1), Any(), Any("a")}), R"({"extra": [{"$numberInt": "1"}, null, "a"]})"},
      {Any(Any::Document{{"k", Any(1)}, {"n", Any()}}), R"({"extra": {"k": {"$numberInt": "1"}}})"},
  };
  for (const auto& c : cases) {
    Sparse s;
    s.Extra = c.value;
    Doc d;
    ASSERT_THAT(rec::ToBson(s, d.get()), IsOk());
    bson_iter_t it;
    // Stays the canonical form of an empty document when the key was left out, which matches the
    // row for an empty Any.
    std::string only_extra = CanonOf("{}");
    // The stored document also holds count and sub, so the one element under test is copied into a
    // document of its own before comparing.
    if (bson_iter_init_find(&it, d.get(), "extra")) {
      Doc one;
      bson_append_iter(one.get(), "extra", -1, &it);
      only_extra = Canon(one.get());
    }
    EXPECT_EQ(only_extra, CanonOf(c.expected)) << c.expected;

    Sparse back;
    ASSERT_THAT(rec::FromBson(d.get(), back), IsOk()) << c.expected;
    // The document row is not compared, since its null member "n" is dropped on writing and so
    // cannot come back. Nulls in arrays are kept, so the array rows do compare equal.
    if (c.value.get_if<Any::Document>() == nullptr) {
      EXPECT_EQ(back.Extra, c.value) << c.expected;
    }
  }
}

// ------------------------------------------------------------------ reading

TEST(RecordBsonRead, RoundTripKeepsEveryFieldButTheNotStoredOne) {
  Every e = Sample();
  // Both lists are given content here, because Sample leaves them unfilled and would not exercise
  // their elements.
  e.Items = {{"x", -1}, {"y", 0}};
  e.Codes = {1, 2};
  Doc d;
  ASSERT_THAT(rec::ToBson(e, d.get()), IsOk());
  Every back;
  ASSERT_THAT(rec::FromBson(d.get(), back), IsOk());
  // Scratch is not stored, so back has it empty; it is cleared here to make the rest comparable.
  e.Scratch.clear();
  EXPECT_EQ(back, e);

  // Never-filled and emptied lists stay apart.
  Every lists;
  lists.Items = List<Inner>::Empty();
  Doc d2;
  ASSERT_THAT(rec::ToBson(lists, d2.get()), IsOk());
  // back still holds the values of the first reading. The checks below pass only because reading
  // starts from a zero record, which clears Names.
  ASSERT_THAT(rec::FromBson(d2.get(), back), IsOk());
  EXPECT_TRUE(back.Names.IsNil());
  EXPECT_FALSE(back.Items.IsNil());
  EXPECT_TRUE(back.Items.empty());
}

TEST(RecordBsonRead, InstantsKeepMillisecondsAndDropFinerParts) {
  Every e;
  // The 456 microseconds are lost on writing, as a BSON date counts whole milliseconds.
  e.When = kTestTime + std::chrono::microseconds(456);
  Doc d;
  ASSERT_THAT(rec::ToBson(e, d.get()), IsOk());
  Every back;
  ASSERT_THAT(rec::FromBson(d.get(), back), IsOk());
  EXPECT_EQ(back.When, kTestTime);

  // The date of year 1 must come back as exactly the zero instant, so that IsZero still works
  // after storing.
  ASSERT_FALSE(Read(R"({"when": {"$date": {"$numberLong": "-62135596800000"}}})", back));
  EXPECT_TRUE(back.When.IsZero());
}

TEST(RecordBsonRead, UnknownKeysAndIdIgnoredMissingKeysZero) {
  // Starting from a filled record shows that fields without a key in the document are set to zero
  // and do not keep old values.
  Every r = Sample();  // reading starts from the zero record
  ASSERT_FALSE(Read(R"({"_id": {"$oid": "65e1a0000000000000000001"}, "other": 5,
                        "text": "t", "deep": {"x": [1, 2]}, "scratch": "kept out"})",
                    r));
  Every expected;
  // Nothing but Text differs from the zero record. The key "scratch" matches a field's name, yet
  // it is ignored like the unknown ones because that field is not stored.
  expected.Text = "t";
  EXPECT_EQ(r, expected);
}

TEST(RecordBsonRead, InlineKeysReadAtTheOuterLevel) {
  Every r;
  // The keys come in the opposite order to the fields of Head, and no "head" key surrounds them.
  ASSERT_FALSE(Read(R"({"id": "i", "name": "n"})", r));
  EXPECT_EQ(r.Head, (Head{"n", "i"}));
}

// Keys in any order reach their fields; a key given twice is read twice
// (the last value stays); a key an inline record repeats goes to the first
// field of the table that has it.
TEST(RecordBsonRead, KeysInAnyOrderAndRepeatedKeysGoToTheFirstField) {
  // clang-format off
  struct Case { const char* doc; Outer want; } cases[] = {
    {R"({"name": "a", "code": 7, "last": "z"})",              {"a", {"", 7}, "z"}},
    {R"({"last": "z", "code": 7, "name": "a"})",              {"a", {"", 7}, "z"}},
    {R"({"code": 7, "other": 1, "name": "a", "last": "z"})",  {"a", {"", 7}, "z"}},
    {R"({"name": "a", "name": "b"})",                         {"b", {"", 0}, ""}},
    {R"({"last": "z", "name": "a", "code": 1, "name": "b"})", {"b", {"", 1}, "z"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    Outer r;
    ASSERT_FALSE(Read(c.doc, r)) << c.doc;
    // In each row the text of In stays empty: "name" goes to the outer field, while "code" exists
    // only in In and reaches it there.
    EXPECT_EQ(r, c.want) << c.doc;
  }

  Every e = Sample();
  Doc d;
  ASSERT_THAT(rec::ToBson(e, d.get()), IsOk());
  // The iterator only moves forward, so the keys are collected first and then walked from the
  // back.
  std::vector<std::string> keys;
  bson_iter_t it;
  ASSERT_TRUE(bson_iter_init(&it, d.get()));
  while (bson_iter_next(&it)) keys.emplace_back(bson_iter_key(&it));
  Doc reversed;
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
    // Looking up by key finds the first match, which is enough here since the sample writes each
    // key once.
    ASSERT_TRUE(bson_iter_init_find(&it, d.get(), key->c_str()));
    ASSERT_TRUE(bson_append_iter(reversed.get(), key->c_str(), -1, &it));
  }
  Every back;
  ASSERT_THAT(rec::FromBson(reversed.get(), back), IsOk());
  e.Scratch.clear();
  EXPECT_EQ(back, e) << "every key read, written last to first";
}

TEST(RecordBsonRead, NullReadsAsZero) {
  Every r;
  // The nulls cover text, flag, number, date, enum, record, lists and any value, and with "name"
  // also a field of the inline record.
  ASSERT_FALSE(Read(R"({"text": null, "flag": null, "i64": null, "when": null, "shade": null,
      "nested": null, "names": null, "items": null, "codes": null, "extra": null, "name": null})",
                    r));
  EXPECT_EQ(r, Every{});
  EXPECT_TRUE(r.Names.IsNil());
}

TEST(RecordBsonRead, WrongTypeStopsReadingAndNamesTheKey) {
  Every r;
  // The bad key stands between two good ones, which shows where reading stops: Text is already set
  // and U8 is not reached.
  auto err = Read(R"({"text": "t", "i32": "x", "u8": {"$numberInt": "5"}})", r);
  ASSERT_THAT(err, Not(IsOk()));
  EXPECT_EQ(err.message(), "error decoding key i32: cannot decode string into an integer");
  EXPECT_EQ(r.Text, "t");  // read before: kept
  EXPECT_EQ(r.U8, 0);      // after: not read

  struct Case {
    const char* doc;
    const char* key;
  };
  // The message gives the path to the bad value with dots, using positions from zero for list
  // elements: the second item's label is items.1.label. A field of an inline record has no prefix,
  // hence plain "id". For an enum stored as text, the number 2 is refused although kBlue has that
  // value.
  const std::vector<Case> cases = {
      {R"({"flag": {"$numberInt": "1"}})", "key flag:"},
      {R"({"text": {"$numberInt": "1"}})", "key text:"},
      {R"({"when": "2024-03-01T10:00:00Z"})", "key when:"},
      {R"({"when": {"$numberLong": "1"}})", "key when:"},
      {R"({"names": "a"})", "key names:"},
      {R"({"names": ["a", {"$numberInt": "1"}]})", "key names.1:"},
      {R"({"nested": "x"})", "key nested:"},
      {R"({"nested": {"label": "l", "value": "x"}})", "key nested.value:"},
      {R"({"items": [{"label": "ok"}, {"label": {"$numberInt": "5"}}]})", "key items.1.label:"},
      {R"({"shade": "green"})", "key shade:"},
      {R"({"shade": {"$numberInt": "2"}})", "key shade:"},
      {R"({"id": true})", "key id:"},
  };
  for (const auto& c : cases) {
    Every x;
    auto e = Read(c.doc, x);
    ASSERT_THAT(e, Not(IsOk())) << c.doc;
    EXPECT_THAT(e.message(), HasSubstr(c.key)) << c.doc;
  }
}

TEST(RecordBsonRead, NumbersAcrossElementTypesWithinTheFieldsRange) {
  struct Case {
    std::string doc;
    bool ok;
    // Null in the rows that must be refused; the loop calls it only after a reading that was
    // expected to succeed and did.
    std::function<bool(const Every&)> check;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {R"({"i64": {"$numberInt": "7"}})", true, [](const Every& e) { return e.I64 == 7; }},
      {R"({"i64": {"$numberLong": "5000000000"}})", true,
       [](const Every& e) { return e.I64 == 5000000000; }},
      {R"({"i64": {"$numberDouble": "42.0"}})", true, [](const Every& e) { return e.I64 == 42; }},
      {R"({"i64": {"$numberDouble": "-42.0"}})", true, [](const Every& e) { return e.I64 == -42; }},
      {R"({"i64": {"$numberDouble": "42.5"}})", false, nullptr},
      {R"({"i64": {"$numberDouble": "1e19"}})", false, nullptr},
      {R"({"i64": {"$numberDouble": "NaN"}})", false, nullptr},
      {R"({"i32": {"$numberLong": "-5"}})", true, [](const Every& e) { return e.I32 == -5; }},
      {R"({"i32": {"$numberLong": "3000000000"}})", false, nullptr},
      {R"({"i8": {"$numberInt": "-128"}})", true, [](const Every& e) { return e.I8 == -128; }},
      {R"({"i8": {"$numberInt": "128"}})", false, nullptr},
      {R"({"u8": {"$numberInt": "255"}})", true, [](const Every& e) { return e.U8 == 255; }},
      {R"({"u8": {"$numberInt": "256"}})", false, nullptr},
      {R"({"u8": {"$numberInt": "-1"}})", false, nullptr},
      {R"({"u8": {"$numberDouble": "3.0"}})", true, [](const Every& e) { return e.U8 == 3; }},
      {R"({"u32": {"$numberLong": "4294967296"}})", false, nullptr},
      {R"({"u64": {"$numberLong": "9223372036854775807"}})", true,
       [](const Every& e) { return e.U64 == 9223372036854775807u; }},
      {R"({"u64": {"$numberDouble": "1.8e19"}})", true,
       [](const Every& e) { return e.U64 == 18000000000000000000u; }},
      {R"({"u64": {"$numberLong": "-1"}})", false, nullptr},
      {R"({"d": {"$numberInt": "3"}})", true, [](const Every& e) { return e.D == 3.0; }},
      {R"({"d": {"$numberLong": "5000000000"}})", true, [](const Every& e) { return e.D == 5e9; }},
      {R"({"f": {"$numberInt": "2"}})", true, [](const Every& e) { return e.F == 2.0f; }},
      {R"({"f": {"$numberDouble": "1e39"}})", false, nullptr},
      {R"({"run": {"$numberInt": "7"}})", true,
       [](const Every& e) { return e.Run == Mode::kAuto; }},
      {R"({"run": {"$numberInt": "40000"}})", false, nullptr},
      {R"({"shade": "red"})", true, [](const Every& e) { return e.Shade == Color::kRed; }},
  };
  // clang-format on
  for (const auto& c : cases) {
    Every e;
    auto err = Read(c.doc, e);
    // The error is inverted because it counts as true when reading failed.
    EXPECT_EQ(!err, c.ok) << c.doc << ": " << err.message();
    if (c.ok && !err) {
      EXPECT_TRUE(c.check(e)) << c.doc;
    }
    if (!c.ok) {
      EXPECT_THAT(err.message(), HasSubstr("error decoding key ")) << c.doc;
    }
  }
}

// --------------------------------------------------------------------- JSON

TEST(RecordJson, JsonKeysFlattenedRecordsAndRfc3339Instants) {
  Every e = Sample();
  // 400 microseconds after .123 give .1234, so JSON keeps what BSON drops, and trailing zeros of
  // the fraction are not printed.
  e.When = kTestTime + std::chrono::microseconds(400);
  // Comparing the dumped text also fixes the key order, which follows the field table. The float
  // prints as 0.1 here although BSON shows its widened value. The password appears in full, since
  // kSecret masks log text only.
  EXPECT_EQ(rec::ToJson(e).dump(),
            R"({"name":"n1","id":"id1","text":"hello","flag":true,"d":2.5,"f":0.1,"i8":-8,)"
            R"("I16":-16,"i32":-32,"i64":5000000000,"u8":8,"u16":16,"u32":32,"u64":64,)"
            R"("when":"2024-03-01T10:00:00.1234Z","shade":"blue","run":7,)"
            R"("nested":{"label":"in","value":1.5},"names":["a","b"],"items":null,"codes":null,)"
            R"("extra":12.5,"password":"s3cret"})");
  EXPECT_EQ(rec::ToJson(Every{})["when"], "0001-01-01T00:00:00Z");
}

TEST(RecordJson, OmitWhenEmptyNeverDropsInstantsOrRecords) {
  // Text stays because its flag concerns documents only. At and Sub stay although they carry the
  // omit flag, which is where JSON differs from BSON: a document leaves a zero instant out.
  EXPECT_EQ(rec::ToJson(Sparse{}).dump(),
            R"({"text":"","at":"0001-01-01T00:00:00Z","sub":{"label":"","value":0.0}})");
  Sparse s;
  s.Ids = List<int32_t>::Empty();
  // A held 0 is a value, so Extra is written, while the plain Count of 0 is left out and so is the
  // emptied list.
  s.Extra = Any(0);
  EXPECT_EQ(rec::ToJson(s).dump(),
            R"({"text":"","at":"0001-01-01T00:00:00Z","sub":{"label":"","value":0.0},"extra":0})");
}

TEST(RecordJson, RoundTrip) {
  Every e = Sample();
  e.When = kTestTime + std::chrono::microseconds(400);  // JSON keeps microseconds
  e.Items = {{"x", -1}};
  e.Extra = Any(Any::Document{{"k", Any("v")}, {"n", Any(3)}});
  Every back;
  ASSERT_THAT(rec::FromJson(rec::ToJson(e), back), IsOk());
  e.Scratch.clear();
  EXPECT_EQ(back, e);

  // Parsing into plain nlohmann::json sorts the keys by name, so this second reading shows that
  // FromJson does not depend on the order ToJson produced.
  nlohmann::json plain = nlohmann::json::parse(rec::ToJson(Sample()).dump());
  ASSERT_THAT(rec::FromJson(plain, back), IsOk());
  EXPECT_EQ(back.Head, (Head{"n1", "id1"}));
  EXPECT_EQ(back.When, kTestTime);
}

TEST(RecordJson, WrongTypeLeavesThatFieldZeroAndReadingGoesOn) {
  // The document mixes good values with bad ones of many kinds, including 300 for a uint8 field
  // and an object where a list belongs. The whole number 3.0 is accepted for an integer field.
  auto j = nlohmann::json::parse(R"({
      "name": "n", "text": 5, "flag": true, "i32": "x", "u8": 300, "i64": 3.0, "d": 4,
      "when": "not a time", "shade": "green", "names": ["a", 3, "c"],
      "nested": {"label": 1, "value": 2}, "items": {"label": "x"}, "scratch": "s",
      "password": "p", "unknown": [1]})");
  Every r;
  r.Password = "old";
  auto err = rec::FromJson(j, r);
  ASSERT_THAT(err, Not(IsOk()));
  // Only the first error is reported, and "first" follows the field table: the parsed object sorts
  // "i32" before "text", yet Text is listed earlier in the record and is the one named.
  EXPECT_EQ(err.message(), "json: error reading key text: cannot read number as text");

  Every expected;
  expected.Head.Name = "n";
  expected.Flag = true;
  expected.I64 = 3;
  expected.D = 4;
  // The bad middle element becomes an empty text instead of being dropped, so "c" keeps its
  // position.
  expected.Names = {"a", "", "c"};
  // Within the nested record as well, a bad label does not stop value from being read.
  expected.Nested.Value = 2;
  expected.Password = "p";
  EXPECT_EQ(r, expected);
}

TEST(RecordJson, FirstErrorNamesTheNestedKey) {
  Every r;
  auto err =
      rec::FromJson(nlohmann::json::parse(R"({"items": [{"label": "a"}, {"value": "x"}]})"), r);
  ASSERT_THAT(err, Not(IsOk()));
  EXPECT_THAT(err.message(), HasSubstr("key items.1.value:"));
  // Both elements are present although the second one failed, and the first is intact.
  ASSERT_EQ(r.Items.size(), 2u);
  EXPECT_EQ(r.Items[0].Label, "a");
}

TEST(RecordJson, NotAnObject) {
  // Filled beforehand so that the last check proves the record was cleared and not merely left
  // alone.
  Every r = Sample();
  EXPECT_THAT(rec::FromJson(nlohmann::json::parse("[1]"), r), Not(IsOk()));
  // A JSON null is no error and yields the zero record, unlike the array above.
  EXPECT_THAT(rec::FromJson(nlohmann::json(nullptr), r), IsOk());
  EXPECT_EQ(r, Every{});
}

// ----------------------------------------------------------------- log text

TEST(RecordText, DefaultAndPlusFormsWithSecretsMasked) {
  Every e = Sample();
  e.Items = {{"x", -1}};
  // Head keeps its own braces here although documents and JSON flatten it. The unfilled Codes
  // prints as an empty pair of brackets, not as nil. Scratch shows up, because neither of its
  // flags concerns log text.
  EXPECT_EQ(rec::ToText(e, false),
            "{{n1 id1} hello true 2.5 0.1 -8 -16 -32 5000000000 8 16 32 64 "
            "2024-03-01 10:00:00.123 +0000 UTC blue 7 {in 1.5} [a b] [{x -1}] [] 12.5 ******** "
            "temp}");
  EXPECT_EQ(rec::ToText(e, true),
            "{Head:{Name:n1 Id:id1} Text:hello Flag:true D:2.5 F:0.1 I8:-8 I16:-16 I32:-32 "
            "I64:5000000000 U8:8 U16:16 U32:32 U64:64 When:2024-03-01 10:00:00.123 +0000 UTC "
            "Shade:blue Run:7 Nested:{Label:in Value:1.5} Names:[a b] Items:[{Label:x Value:-1}] "
            "Codes:[] Extra:12.5 Password:******** Scratch:temp}");
  // The empty Label still takes its place, which leaves the blank before the 0.
  EXPECT_EQ(rec::ToText(Inner{}, false), "{ 0}");
  // The omit flags have no effect on log text: each field is printed, including the empty Any as
  // nil.
  EXPECT_EQ(rec::ToText(Sparse{}, true),
            "{Text: Count:0 On:false Ratio:0 At:0001-01-01 00:00:00 +0000 UTC Ids:[] "
            "Sub:{Label: Value:0} Extra:<nil>}");
}

TEST(RecordText, LoggerUsesTheRecordForms) {
  Inner in{"l", 2};
  EXPECT_EQ(lib_util::log::Format("a %v b %+v", in, in), "a {l 2} b {Label:l Value:2}");
  // The record counts as a non-text part, and next to the text "Save:" Print puts no blank.
  EXPECT_EQ(lib_util::log::Print("Save:", in), "Save:{l 2}");
  Every e;
  e.Password = "k";
  EXPECT_THAT(lib_util::log::Format("%+v", e), HasSubstr("Password:********"));
  // Elements of a plain vector go through the same record form, separated by one blank.
  EXPECT_THAT(lib_util::log::Format("%v", std::vector<Inner>{in, in}), "[{l 2} {l 2}]");
}

}  // namespace
}  // namespace lib_util_test
