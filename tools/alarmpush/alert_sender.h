// The alarm pass of alarmpush: queue a pending message for every alarm that
// has none, so the publisher sends them all again.
#pragma once

#include "uses_cases/interfaces/persistence.h"

namespace alarmpush {

// Lists the alarms and the (at most 10 000) unflagged "alerts" pending
// messages, then saves a new pending message for each alarm whose
// EvtSourceId is not among them. The saves go to the store in groups
// (SavePendingMessages); the log still reads as a pass of single saves, line
// for line in alarm order. Failures are logged; a failed save affects only
// its alarm, and once the server cannot be reached or stops answering the
// remaining saves fail at once with that error. An alarm's message is logged
// as created only when the server acknowledged it.
//
// Answers true when every alarm that needed a pending message has one, false
// when the pass logged a failure (the alarms or the pending messages could not
// be listed, or some alarm's message was refused or not saved).
bool processAllAlarms(interfaces::Persistence& persistence);

}  // namespace alarmpush
