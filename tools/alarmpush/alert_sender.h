// The alarm pass of alarmpush: queue a pending message for every alarm that
// has none, so the publisher sends them all again.
#pragma once

#include "uses_cases/interfaces/persistence.h"

namespace alarmpush {

// Lists the alarms and the (at most 10 000) unflagged "alerts" pending
// messages, then saves a new pending message for each alarm whose
// EvtSourceId is not among them. The saves are sent in groups of 1000 through
// SavePendingMessages; each alarm keeps its own result and log line, in list
// order. Failures are logged; a failed save affects only its alarm. Once a
// save fails because the server cannot be reached, the remaining saves fail at
// once with that error instead of each waiting for the server-selection
// time-out.
void processAllAlarms(interfaces::Persistence& persistence);

}  // namespace alarmpush
