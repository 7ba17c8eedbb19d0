// GlobalPersistence: what InitDatabaseMongo answers — every operation of
// Persistence plus the local-storage record. Safe for concurrent access from
// multiple threads.
#pragma once

#include <utility>

#include "lib_util/error.h"
#include "lib_util/hardware/local_storage.h"
#include "uses_cases/interfaces/persistence.h"

namespace apis {

class GlobalPersistence : public interfaces::Persistence {
 public:
  ~GlobalPersistence() override = default;

  // The local settings, the one document of "local_storage". None stored: the
  // empty record and the no-document error; a reading failure: the fields
  // read before it and the error.
  virtual lib_util::Result<lib_util::hardware::LocalStorage> GetLocalStorage() = 0;
  // Replaces the stored settings, or inserts them, with DateTime set to the
  // save time (whatever the record held); the server's error.
  virtual lib_util::Error SaveLocalStorage(
      const lib_util::hardware::LocalStorage& localStorage) = 0;
};

}  // namespace apis
