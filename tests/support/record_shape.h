// Helpers for the record tests, beside those of bson_text.h: documents and
// JSON text written by hand with instant shorthands, and the round trip of a
// record through both forms.
//
// Documents by hand are Extended JSON where 0 is an int32, 0.0 a double,
// {"$numberLong": "0"} an int64; "@Z" stands for the zero instant's datetime
// and "@T<n>" for the datetime n milliseconds after kT0.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "lib_util/record/record.h"
#include "lib_util/time/instant.h"
#include "support/bson_text.h"
#include "support/error_matchers.h"

namespace test_support {

// 2024-03-01T10:00:00Z.
inline constexpr int64_t kT0Millis = 1709287200000;
inline lib_util::Instant T(int64_t ms_after) {
  return lib_util::Instant::FromUnixMillis(kT0Millis + ms_after);
}

inline std::string Expand(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '@' && i + 1 < text.size() && text[i + 1] == 'Z') {
      out += R"({"$date": {"$numberLong": "-62135596800000"}})";
      ++i;
    } else if (text[i] == '@' && i + 1 < text.size() && text[i + 1] == 'T') {
      size_t j = i + 2;
      while (j < text.size() && isdigit(static_cast<unsigned char>(text[j]))) ++j;
      int64_t n = std::stoll(text.substr(i + 2, j - i - 2));
      out += R"({"$date": {"$numberLong": ")" + std::to_string(kT0Millis + n) + "\"}}";
      i = j - 1;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A hand-written document, in canonical form.
inline std::string Want(const std::string& ext_json) { return CanonOf(Expand(ext_json)); }

// A hand-written document to read a record from.
inline Doc DocToRead(const std::string& ext_json) { return Parse(Expand(ext_json)); }

// A hand-written JSON text, compact with key order and number kinds kept.
inline std::string WantJson(const std::string& text) {
  return nlohmann::ordered_json::parse(text).dump();
}

// Writes `r` to a document and to JSON text and reads both back.
template <class R>
void ExpectRoundTrip(const R& r, const std::string& label) {
  SCOPED_TRACE(label);
  Doc d;
  ASSERT_THAT(lib_util::record::ToBson(r, d.get()), test_support::IsOk());
  R from_bson;
  lib_util::Error err = lib_util::record::FromBson(d.get(), from_bson);
  ASSERT_THAT(err, test_support::IsOk());
  EXPECT_TRUE(from_bson == r) << "BSON " << Canon(d.get());

  std::string text = lib_util::record::ToJson(r).dump();
  R from_json;
  err = lib_util::record::FromJson(nlohmann::ordered_json::parse(text),
                                   from_json);  // keeps key order
  ASSERT_THAT(err, test_support::IsOk());
  EXPECT_TRUE(from_json == r) << "JSON " << text;
}

}  // namespace test_support
