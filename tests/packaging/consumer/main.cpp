// Parses and prints an instant through the installed controller library.
#include <cstdio>

#include "lib_util/time/instant.h"

int main() {
  auto t = lib_util::Instant::ParseRFC3339("2024-05-06T07:08:09.25Z");
  if (!t) return 1;
  std::printf("%s\n", t->RFC3339().c_str());
  return t->UnixMillis() == 1714979289250 ? 0 : 1;
}
