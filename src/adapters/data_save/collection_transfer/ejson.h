// MongoDB Extended JSON v2 for the collection export and import: one document
// per line, written in relaxed mode and read in relaxed or canonical mode.
//
// Writing is our own (libbson writes a five-digit year for dates after 9999,
// which other readers refuse): dates from 1970 to 9999 as
// {"$date":"2024-03-01T10:00:00.123Z"}, any other as
// {"$date":{"$numberLong":"<ms>"}}; doubles always with a fraction or an
// exponent so they read back as doubles; no blank between tokens.
// Reading is our own too: the BSON bytes are written as the line is read, so
// a document is refused as soon as it grows past its limit, before it is
// built whole (a line of small array elements builds several times its
// length in BSON). "$date" texts take any RFC 3339 offset and fractional
// digits (finer than a millisecond dropped towards the past).
//
// Plain functions without state; safe to call from any thread.
#pragma once

#include <bson/bson.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "adapters/data_save/mongo/bson_doc.h"
#include "lib_util/error.h"

namespace data_save::transfer {

// Appends the relaxed Extended JSON of `doc` to `out`, without a line end.
// A text (value or key) that is not valid UTF-8 is written with U+FFFD in
// place of each ill-formed sequence (each maximal subpart, as Unicode
// recommends), and the number of such replacements is stored in `*replaced`
// when given. An error (and `out` partly written) for a document that does not
// read or a value of a type Extended JSON does not know.
lib_util::Error AppendRelaxedJson(mongo::DocView doc, std::string& out, size_t* replaced = nullptr);

// Appends the relaxed Extended JSON of the value `it` stands on to `out`, as
// AppendRelaxedJson writes it inside a document.
lib_util::Error AppendRelaxedJsonValue(const bson_iter_t* it, std::string& out);

// The largest document the server stores (its maxBsonObjectSize).
inline constexpr size_t kMaxDocumentBytes = 16 * 1024 * 1024;

// True when the line holds only blanks (space, tab, CR, LF): a line to skip.
bool IsBlankLine(std::string_view line);

// Replaces `out` with the BSON document of one line: exactly one JSON object
// (blanks around it allowed), relaxed or canonical Extended JSON, the type
// wrappers known by their first key ({"$oid": ...}, {"$date": ...}; an object
// whose first key is no wrapper's is a document). Integers that fit 32 bits
// come as int32, other integers as int64 (as doubles past 64 bits), numbers
// with a fraction or an exponent as doubles. Texts must be valid UTF-8, keys
// without NUL. An error for anything else (its text says what and at which
// byte of the line), and "the document is larger than <max_bytes> bytes"
// once the document would grow past max_bytes: `out` never holds more.
lib_util::Error JsonLineToBson(std::string_view line,
                               std::string& out,
                               size_t max_bytes = kMaxDocumentBytes);

// The same, as an owned document.
lib_util::Result<mongo::BsonDoc> ParseJsonLine(std::string_view line,
                                               size_t max_bytes = kMaxDocumentBytes);

}  // namespace data_save::transfer
