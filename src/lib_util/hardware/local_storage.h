// LocalStorage: the box's local settings, stored as the one document of
// "local_storage". Empty fields are left out of the document; DateTime is set
// by the store on every save. A plain value; thread-safety as for any value.
#pragma once

#include <string>

#include "lib_util/record/record.h"
#include "lib_util/time/instant.h"

namespace lib_util::hardware {

struct LocalStorage {
  lib_util::Instant DateTime;  // when the record was last saved
  std::string Language;
  std::string GeographicalPosition;

  friend bool operator==(const LocalStorage&, const LocalStorage&) = default;
};

CTL_RECORD(
    LocalStorage,
    CTL_FIELD(DateTime, "date_time", "date_time", kOmitEmpty),
    CTL_FIELD(Language, "language", "language", kOmitEmpty),
    CTL_FIELD(GeographicalPosition, "geographical_position", "geographical_position", kOmitEmpty));

}  // namespace lib_util::hardware
