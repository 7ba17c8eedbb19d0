// GlobalPersistence: what InitDatabaseMongo answers — every operation of
// Persistence plus the local-storage record. Safe for concurrent access from
// multiple threads.
#pragma once

#include "uses_cases/interfaces/persistence.h"

namespace apis {

class GlobalPersistence : public interfaces::Persistence {
 public:
  ~GlobalPersistence() override = default;
};

}  // namespace apis
