// What the fuzz drivers share: the failed-check helper (a driver that finds a
// wrong answer, not only a memory fault, ends the process, so that libFuzzer
// keeps the input as a crash and the replay test fails on it) and a byte
// comparison of two documents.
#pragma once

#include <bson/bson.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#define FUZZ_CHECK(cond, what)                                                                 \
  do {                                                                                         \
    if (!(cond)) {                                                                             \
      std::fprintf(stderr, "%s:%d: check failed: %s (%s)\n", __FILE__, __LINE__, #cond, what); \
      std::abort();                                                                            \
    }                                                                                          \
  } while (0)

namespace fuzz {

inline bool SameBytes(const bson_t* a, const bson_t* b) {
  return a->len == b->len && std::memcmp(bson_get_data(a), bson_get_data(b), a->len) == 0;
}

}  // namespace fuzz
