// GeneralPersistence: the database-wide operations of the persistence
// context, taken by the configuration export and import.
// Implementations are safe for concurrent access from multiple threads.
#pragma once

#include <string>

namespace interfaces {

class GeneralPersistence {
 public:
  virtual ~GeneralPersistence() = default;

  // Drops "equipments", "devices", "average_output_data_unit", "output_data_unit",
  // "events", "local_storage", "pending_message", "gauge_list" and "alerts",
  // then creates the collections and indexes again. The controller record, the
  // token black list and the advices keep their documents. Failures are ignored.
  virtual void DeleteAll() = 0;
  // The database name the context was opened with.
  virtual std::string GetDataBaseName() = 0;
};

}  // namespace interfaces
