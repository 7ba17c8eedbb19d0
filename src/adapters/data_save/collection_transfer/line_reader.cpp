#include "adapters/data_save/collection_transfer/line_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace data_save::transfer {
namespace {

// Bytes read at a time; the buffer grows past this only for a longer line.
constexpr size_t kChunk = 1 << 20;

}  // namespace

LineReader::LineReader(std::FILE* in, size_t max_line) : in_(in), max_line_(max_line) {}

bool LineReader::Fill() {
  if (eof_ || error_) return false;
  if (begin_ > 0) {  // keep only the unanswered bytes, at the front
    std::memmove(buf_.get(), buf_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (cap_ - end_ < kChunk / 2) {
    // Room for a line of max_line_ bytes and its line end, no more: Next
    // never asks for more while the buffer holds more than max_line_ bytes,
    // so there is always room to read.
    size_t cap = std::max(kChunk, std::min(cap_ * 2, max_line_ + 2));
    if (cap > cap_) {
      char* grown = static_cast<char*>(std::realloc(buf_.get(), cap));
      if (!grown) throw std::bad_alloc();
      (void)buf_.release();
      buf_.reset(grown);
      cap_ = cap;
      peak_ = std::max(peak_, cap_);
    }
  }
  // A chunk at a time: the buffer holds (and has touched) no more than the
  // longest line so far and one chunk.
  size_t n = std::fread(buf_.get() + end_, 1, std::min(kChunk, cap_ - end_), in_);
  end_ += n;
  if (n == 0) {
    if (std::ferror(in_)) {
      error_ = true;
    } else {
      eof_ = true;
    }
    return false;
  }
  return true;
}

LineReader::Status LineReader::SkipRest(uint64_t& length) {
  for (;;) {
    begin_ = end_ = scanned_ = 0;
    if (!Fill()) return error_ ? Status::kError : Status::kTooLong;
    if (const void* nl = std::memchr(buf_.get(), '\n', end_)) {
      size_t at = static_cast<size_t>(static_cast<const char*>(nl) - buf_.get());
      length += at;
      begin_ = at + 1;
      return Status::kTooLong;
    }
    length += end_;
  }
}

LineReader::Status LineReader::Next(std::string_view& line, uint64_t& length) {
  for (;;) {
    const char* start = buf_.get() + begin_;
    size_t held = end_ - begin_;
    const void* nl =
        held > scanned_ ? std::memchr(start + scanned_, '\n', held - scanned_) : nullptr;
    if (nl) {
      size_t len = static_cast<size_t>(static_cast<const char*>(nl) - start);
      ++line_number_;
      begin_ += len + 1;
      scanned_ = 0;
      length = len;
      if (len > max_line_) return Status::kTooLong;
      line = std::string_view(start, len);
      return Status::kLine;
    }
    scanned_ = held;
    if (held > max_line_) {
      ++line_number_;
      length = held;
      return SkipRest(length);
    }
    if (!Fill()) {
      if (error_) return Status::kError;
      if (held == 0) return Status::kEnd;
      // The last line, without a line end.
      ++line_number_;
      begin_ = end_;
      scanned_ = 0;
      length = held;
      line = std::string_view(buf_.get() + end_ - held, held);
      return Status::kLine;
    }
  }
}

}  // namespace data_save::transfer
