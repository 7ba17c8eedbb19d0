// A database server of the test's own on another loopback address (port
// 27017), which the test may stop and start again: a real `mongod` when one
// is on PATH, else the Java stand-in of scripts/dev-db (built by its start).
// Data survives a stop/start (kept in a directory of the test), unless the
// server is made with `keep_data` false: the stand-in then keeps its data in
// memory, which is faster.
#pragma once

#include <sys/types.h>

#include <string>

namespace test_support {

class PrivateServer {
 public:
  PrivateServer(std::string host, std::string data_dir, bool keep_data = true);
  ~PrivateServer();
  PrivateServer(const PrivateServer&) = delete;
  PrivateServer& operator=(const PrivateServer&) = delete;

  // Empty when the server answers a ping; otherwise why it could not start.
  std::string Start();
  // Stops it cleanly (SIGTERM, then SIGKILL after 20 s) and waits for it;
  // a frozen server is thawed first.
  void Stop();
  // Freezes the running server (SIGSTOP): its connections stay open and
  // nothing answers, as when its storage is stuck.
  void Freeze();
  // Lets a frozen server go on where it stopped (SIGCONT) and waits until it
  // answers a ping again. Empty when it does; otherwise why not.
  std::string Thaw();
  // Why no server can be run here (empty when one can).
  static std::string Unavailable();
  const std::string& host() const { return host_; }

 private:
  std::string host_;
  std::string data_dir_;
  bool keep_data_;
  pid_t pid_ = -1;
};

}  // namespace test_support
