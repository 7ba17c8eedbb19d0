/*
 * Sets three process-wide signal dispositions under a once flag, so concurrent callers return only
 * after they are in place.
 */
#include "adapters/data_save/collection_transfer/signal_watcher.h"

#include <signal.h>
#include <unistd.h>

#include <mutex>

namespace data_save::transfer {
namespace {

// _exit is async-signal-safe; exit would run atexit handlers and static destructors inside the
// handler.
void ExitOnSignal(int) { _exit(1); }

}  // namespace

void StartSignalWatcher() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction exit_action {};
    exit_action.sa_handler = ExitOnSignal;
    sigemptyset(&exit_action.sa_mask);
    sigaction(SIGINT, &exit_action, nullptr);
    sigaction(SIGTERM, &exit_action, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
  });
}

}  // namespace data_save::transfer
