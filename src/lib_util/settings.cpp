/*
 * Creates the shared settings object on the first call and hands out that same object afterwards.
 */
#include "lib_util/settings.h"

namespace lib_util {

Settings& settings() {
  static Settings s;
  return s;
}

}  // namespace lib_util
