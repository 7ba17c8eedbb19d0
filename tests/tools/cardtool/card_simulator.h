// Test doubles for the cards that cardtool talks to, on port 4444 of a
// loopback address of the test's own (127.0.44.x), so tests run in parallel.
//
// CardSimulator: a TCP server that answers each command as the test scripts
// it and records the bytes received on every connection.
// FullBacklogListener: a listener whose accept queue is full, so that a new
// connect to it never completes.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cardtool_test {

inline constexpr int kCardPort = 4444;

class CardSimulator {
 public:
  // What the card does once it has received exactly a scripted command.
  struct Behaviour {
    enum Kind { kReply, kClose, kSilent } kind = kClose;
    std::string bytes;  // sent in one write for kReply
  };
  static Behaviour Reply(std::string bytes) { return {Behaviour::kReply, std::move(bytes)}; }
  static Behaviour Close() { return {Behaviour::kClose, {}}; }
  static Behaviour Silent() { return {Behaviour::kSilent, {}}; }

  // Listens on `ip`:4444 at once; ok() tells whether it could. Unscripted
  // commands are treated as kClose.
  CardSimulator(const std::string& ip, std::map<std::string, Behaviour> script);
  ~CardSimulator();
  CardSimulator(const CardSimulator&) = delete;
  CardSimulator& operator=(const CardSimulator&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // Stops after handling every connection made so far, and answers the bytes
  // received on each connection, in the order of the connections.
  std::vector<std::string> Received();

 private:
  void Serve();
  void Handle(int fd);
  void Stop();

  std::map<std::string, Behaviour> script_;
  std::string error_;
  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  std::thread thread_;
  std::mutex mu_;
  std::vector<std::string> received_;
};

class FullBacklogListener {
 public:
  explicit FullBacklogListener(const std::string& ip);
  ~FullBacklogListener();
  FullBacklogListener(const FullBacklogListener&) = delete;
  FullBacklogListener& operator=(const FullBacklogListener&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  std::string error_;
  int listen_fd_ = -1;
  int filler_fd_ = -1;
};

}  // namespace cardtool_test
