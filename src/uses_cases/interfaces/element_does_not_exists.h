// The not-found error of the device lookups: "Element does not exists".
#pragma once

#include "lib_util/error.h"

namespace interfaces {

inline constexpr int kElementDoesNotExistsCode = 1;

// The one ElementDoesNotExists error; compare with ==.
inline lib_util::Error ElementDoesNotExists() {
  return lib_util::Error("Element does not exists", lib_util::Error::kNamed,
                         kElementDoesNotExistsCode);
}

}  // namespace interfaces
