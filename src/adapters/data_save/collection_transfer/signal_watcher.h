// The signal watcher of the collection export and import. Once started, an
// interrupt (SIGINT) or a termination request (SIGTERM) ends the whole process
// at once with exit status 1, without clean-up, and a broken pipe (SIGPIPE) is
// ignored; this stays for the rest of the process's life.
//
// Safe to call from any thread, any number of times: the first call installs
// the handlers, later calls do nothing.
#pragma once

namespace data_save::transfer {

void StartSignalWatcher();

}  // namespace data_save::transfer
