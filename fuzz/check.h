// What the fuzz drivers share: the failed-check helper (a driver that finds a
// wrong answer, not only a memory fault, ends the process, so that libFuzzer
// keeps the input as a crash and the replay test fails on it), an owning
// bson_t and a byte comparison of two documents.
#pragma once

#include <bson/bson.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#define FUZZ_CHECK(cond, what)                                                    \
  do {                                                                            \
    if (!(cond)) {                                                                \
      std::fprintf(stderr, "%s:%d: check failed: %s (%s)\n", __FILE__, __LINE__, \
                   #cond, what);                                                  \
      std::abort();                                                               \
    }                                                                             \
  } while (0)

namespace fuzz {

// An owning, initialised bson_t.
struct Owned {
  bson_t b;
  Owned() { bson_init(&b); }
  ~Owned() { bson_destroy(&b); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
};

inline bool SameBytes(const bson_t* a, const bson_t* b) {
  return a->len == b->len && std::memcmp(bson_get_data(a), bson_get_data(b), a->len) == 0;
}

}  // namespace fuzz
