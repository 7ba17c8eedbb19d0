// The card exchange: one TCP connection to a card's service port 4444, one
// command written, one reply read. Each call uses a connection of its own.
// Single-threaded use only (the time limit is process-wide).
#pragma once

#include <chrono>
#include <string>
#include <utility>

#include "error.h"

namespace cardtool {

// The card's service port, appended to the card address of every exchange.
inline constexpr const char* kCardPort = "4444";
// A reply is at most this many bytes: whatever one read delivers.
inline constexpr size_t kReplyBufferSize = 128;
// Default limit on the connect and on the wait for the reply.
inline constexpr std::chrono::milliseconds kDefaultExchangeTimeout{10000};

// Sets the limit that the connect and the wait for the reply each get.
void SetExchangeTimeout(std::chrono::milliseconds timeout);

// One exchange with the card at `address` + ":4444": resolves the endpoint,
// connects, writes `command` (exactly its bytes, nothing after) and reads once,
// at most 128 bytes. Success answers the bytes read; a card that closes the
// connection or a failed read gives an empty reply and still succeeds. A failed
// resolution, connect (time-out included), write or a reply that does not come
// in time answers an empty reply and the error, whose failure line
// ("ResolveTCPAddr failed: ", "Dial TCP failed: ", "TCP Write data failed: ",
// "TCP Read data failed: " + error text) is already written on standard error.
Result<std::string> sendToCard(const std::string& address, const std::string& command);

}  // namespace cardtool
