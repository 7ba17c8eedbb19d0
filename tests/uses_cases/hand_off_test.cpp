// The activation hand-off between a sender and a receiver.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "adapters/energy_PE6/energy_pe6.h"
#include "adapters/input_stream/users.h"
#include "lib_util/fluid/fluid.h"
#include "lib_util/log/logger.h"
#include "lib_util/time/clock.h"
#include "lib_util/wifiScan/wifi_scan.h"
#include "uses_cases/use_case_maps.h"

namespace uses_cases_test {
namespace {

TEST(ActivationHandOff, SenderWaitsForAReceiver) {
  auto& chan = uses_cases::activationChan();
  std::atomic<bool> sent{false};
  std::thread sender([&] {
    chan.Send(true);
    sent = true;
  });
  // The sender is inside Send; with no buffer it cannot have returned.
  while (chan.WaitingSenders() == 0) std::this_thread::yield();
  EXPECT_FALSE(sent.load());
  EXPECT_TRUE(chan.Receive());
  sender.join();
  EXPECT_TRUE(sent.load());
  EXPECT_EQ(chan.WaitingSenders(), 0);
}

TEST(ActivationHandOff, ValuesArriveInOrderOfOffering) {
  uses_cases::HandOff<int> chan;
  std::thread first([&] { chan.Send(1); });
  while (chan.WaitingSenders() < 1) std::this_thread::yield();
  std::thread second([&] { chan.Send(2); });
  while (chan.WaitingSenders() < 2) std::this_thread::yield();
  // Both wait; the first offered value is taken first, then the second.
  const int a = chan.Receive();
  const int b = chan.Receive();
  first.join();
  second.join();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);

  // A receiver that comes first waits for the sender.
  std::thread receiver([&] { EXPECT_EQ(chan.Receive(), 7); });
  chan.Send(7);
  receiver.join();
}

}  // namespace
}  // namespace uses_cases_test
