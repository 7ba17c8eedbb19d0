// The import's line reader, without a server: lines split as written, a line
// past the limit passed over in bounded memory, the next line read after it.
#include "adapters/data_save/collection_transfer/line_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace data_save_test {

using data_save::transfer::LineReader;

namespace {

using Status = LineReader::Status;

struct Read {
  Status status;
  std::string line;  // for kLine
  uint64_t length;
  bool operator==(const Read&) const = default;
};

void PrintTo(const Read& r, std::ostream* os) {
  *os << "{" << static_cast<int>(r.status) << ", " << r.line.size() << " bytes \""
      << r.line.substr(0, 20) << "\", " << r.length << "}";
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// A temporary file holding `text`, at its start.
std::unique_ptr<std::FILE, FileCloser> FileOf(const std::string& text) {
  std::unique_ptr<std::FILE, FileCloser> f(std::tmpfile());
  EXPECT_TRUE(f);
  EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), f.get()), text.size());
  std::rewind(f.get());
  return f;
}

// Everything the reader answers, up to its end.
std::vector<Read> ReadAll(LineReader& reader) {
  std::vector<Read> out;
  for (;;) {
    std::string_view line;
    uint64_t length = 0;
    Status s = reader.Next(line, length);
    if (s == Status::kEnd || s == Status::kError) {
      out.push_back({s, "", 0});
      return out;
    }
    out.push_back({s, s == Status::kLine ? std::string(line) : std::string(), length});
  }
}

TEST(LineReader, SplitsLinesAsWritten) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Read> reads;
  };
  const Read end{Status::kEnd, "", 0};
  // clang-format off
  const Case cases[] = {
      {"empty file", "", {end}},
      {"line ends", "a\n\nbc\r\n",
       {{Status::kLine, "a", 1}, {Status::kLine, "", 0}, {Status::kLine, "bc\r", 3}, end}},
      {"no last line end", "a\nbc", {{Status::kLine, "a", 1}, {Status::kLine, "bc", 2}, end}},
      {"at and past the limit", "12345678\n123456789\nok\n",
       {{Status::kLine, "12345678", 8}, {Status::kTooLong, "", 9}, {Status::kLine, "ok", 2}, end}},
      {"past the limit at the end", "ok\n123456789",
       {{Status::kLine, "ok", 2}, {Status::kTooLong, "", 9}, end}},
  };
  // clang-format on
  for (const auto& c : cases) {
    auto f = FileOf(c.text);
    LineReader reader(f.get(), 8);
    EXPECT_EQ(ReadAll(reader), c.reads) << c.name;
  }
}

TEST(LineReader, PassesOverALongLineInBoundedMemoryAndCountsLines) {
  // Lines longer than the buffer's first size: one within the limit, one past
  // it (no line end inside the first reads), one past it without a line end.
  const size_t limit = 3 << 20;
  const std::string within(limit, 'w');
  std::string text = "first\n" + within + "\n" + std::string(4 * limit, 'x') + "\nafter\n" +
                     std::string(2 * limit, 'y');
  auto f = FileOf(text);
  LineReader reader(f.get(), limit);

  auto reads = ReadAll(reader);

  ASSERT_EQ(reads.size(), 6u);
  EXPECT_EQ(reads[0], (Read{Status::kLine, "first", 5}));
  EXPECT_EQ(reads[1], (Read{Status::kLine, within, limit}));
  EXPECT_EQ(reads[2], (Read{Status::kTooLong, "", 4 * limit}));
  EXPECT_EQ(reads[3], (Read{Status::kLine, "after", 5}));
  EXPECT_EQ(reads[4], (Read{Status::kTooLong, "", 2 * limit}));
  EXPECT_EQ(reads[5].status, Status::kEnd);
  EXPECT_EQ(reader.line_number(), 5);
  EXPECT_LE(reader.peak_buffer(), limit + 2) << "a line past the limit is never held whole";
}

TEST(LineReader, AReadErrorIsTold) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen("/", "rb"));  // a directory
  ASSERT_TRUE(f);
  LineReader reader(f.get(), 8);
  std::string_view line;
  uint64_t length = 0;
  EXPECT_EQ(reader.Next(line, length), Status::kError);
}

}  // namespace
}  // namespace data_save_test
