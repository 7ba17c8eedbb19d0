// EventId: the identifier of an event (text).
#pragma once

#include <string>

namespace entities {

using EventId = std::string;

}  // namespace entities
