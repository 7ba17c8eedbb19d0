#include "card_simulator.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

namespace cardtool_test {
namespace {

sockaddr_in Address(const std::string& ip) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(kCardPort);
  ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
  return a;
}

// Binds a listening socket on ip:4444; answers the fd or -1 with `error` set.
int Listen(const std::string& ip, int backlog, std::string& error) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = Address(ip);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, backlog) != 0) {
    error = "listen on " + ip + ":4444: " + ::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

CardSimulator::CardSimulator(const std::string& ip, std::map<std::string, Behaviour> script)
    : script_(std::move(script)) {
  listen_fd_ = Listen(ip, 16, error_);
  if (listen_fd_ < 0) return;
  if (::pipe2(wake_, O_CLOEXEC) != 0) {
    error_ = "pipe failed";
    return;
  }
  thread_ = std::thread([this] { Serve(); });
}

CardSimulator::~CardSimulator() {
  Stop();
  if (listen_fd_ >= 0) ::close(listen_fd_);
  for (int fd : wake_) {
    if (fd >= 0) ::close(fd);
  }
}

std::vector<std::string> CardSimulator::Received() {
  Stop();
  std::lock_guard<std::mutex> lock(mu_);
  return received_;
}

void CardSimulator::Stop() {
  if (!thread_.joinable()) return;
  char c = 0;
  (void)!::write(wake_[1], &c, 1);
  thread_.join();
}

void CardSimulator::Serve() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents != 0) {
      int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) Handle(fd);
      continue;  // connections made before a stop are handled first
    }
    if (fds[1].revents != 0) return;
  }
}

void CardSimulator::Handle(int fd) {
  std::string got;
  bool acted = false;
  char buf[4096];
  // The client closes after the reply (or when it gives up): read until then,
  // so that anything sent after the command is recorded too.
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 30000) <= 0) break;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
    if (acted) continue;
    auto it = script_.find(got);
    if (it == script_.end()) {
      bool may_grow = false;  // a scripted command could still arrive in pieces
      for (const auto& [command, behaviour] : script_) {
        if (command.size() > got.size() && command.compare(0, got.size(), got) == 0)
          may_grow = true;
      }
      if (may_grow) continue;
      break;  // unscripted: close
    }
    acted = true;
    if (it->second.kind == Behaviour::kReply) {
      ::send(fd, it->second.bytes.data(), it->second.bytes.size(), MSG_NOSIGNAL);
    } else if (it->second.kind == Behaviour::kClose) {
      break;
    }
  }
  ::close(fd);
  std::lock_guard<std::mutex> lock(mu_);
  received_.push_back(got);
}

FullBacklogListener::FullBacklogListener(const std::string& ip) {
  // With a backlog of 0 the accept queue holds one connection: the filler
  // takes it, and the SYN of any further connect is dropped.
  listen_fd_ = Listen(ip, 0, error_);
  if (listen_fd_ < 0) return;
  filler_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = Address(ip);
  if (::connect(filler_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    error_ = std::string("filler connect: ") + ::strerror(errno);
  }
}

FullBacklogListener::~FullBacklogListener() {
  if (filler_fd_ >= 0) ::close(filler_fd_);
  if (listen_fd_ >= 0) ::close(listen_fd_);
}

}  // namespace cardtool_test
