// LineReader: the lines of a file, read through a buffer of bounded size. A
// line longer than the reader's limit is passed over without ever being held
// whole, so a file of any content (a corrupt one with no line end at all
// included) needs at most about the limit in memory.
//
// A LineReader belongs to the one thread that created it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace data_save::transfer {

class LineReader {
 public:
  enum class Status {
    kLine,     // `line` holds the next line
    kTooLong,  // the next line is longer than the limit; it was skipped
    kEnd,      // no more lines
    kError,    // a read error (errno tells which)
  };

  // Reads `in` (not owned, left open) with lines of at most `max_line` bytes,
  // line end not counted.
  LineReader(std::FILE* in, size_t max_line);
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line, without its "\n" (a "\r" before it stays), as a view valid
  // until the next call; the last line of a file may lack its "\n". For kLine
  // and kTooLong, `length` is the line's length in bytes.
  Status Next(std::string_view& line, uint64_t& length);

  // The number of the line Next answered last (the first line is 1).
  int64_t line_number() const { return line_number_; }
  // The most memory the buffer took so far, in bytes.
  size_t peak_buffer() const { return peak_; }

 private:
  // Reads more bytes after what the buffer holds; false at the end or on error.
  bool Fill();
  // Passes over the rest of a too long line, `length` bytes of it already seen.
  Status SkipRest(uint64_t& length);

  std::FILE* in_;
  size_t max_line_;
  struct Free {
    void operator()(char* p) const { std::free(p); }
  };
  // Grown with realloc: a large buffer is remapped, not copied, so a long
  // line is never held twice.
  std::unique_ptr<char, Free> buf_;
  size_t cap_ = 0;      // bytes of buf_
  size_t begin_ = 0;    // first byte not yet answered
  size_t end_ = 0;      // end of the bytes read
  size_t scanned_ = 0;  // bytes after begin_ known to hold no line end
  bool eof_ = false;
  bool error_ = false;
  int64_t line_number_ = 0;
  size_t peak_ = 0;
};

}  // namespace data_save::transfer
