#include "card_client.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "console.h"

namespace cardtool {
namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds g_timeout = kDefaultExchangeTimeout;

// Closes the socket when the exchange ends, whatever its outcome.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

std::string TimeoutText() {
  auto ms = g_timeout.count();
  if (ms % 1000 == 0) return "timed out after " + std::to_string(ms / 1000) + "s";
  return "timed out after " + std::to_string(ms) + "ms";
}

// Splits "host:port" at its last colon; a host holding colons (IPv6) must be
// written in square brackets. No name is looked up here.
Error SplitHostPort(const std::string& endpoint, std::string& host, std::string& port) {
  auto fail = [&](const char* why) { return Error("address " + endpoint + ": " + why); };
  size_t colon = endpoint.rfind(':');
  if (colon == std::string::npos) return fail("missing port in address");
  if (!endpoint.empty() && endpoint[0] == '[') {
    size_t close = endpoint.find(']');
    if (close == std::string::npos) return fail("missing ']' in address");
    // "[host]" must be followed directly by the one ":port".
    if (close + 1 != colon) {
      if (close + 1 < endpoint.size() && endpoint[close + 1] == ':') {
        return fail("too many colons in address");
      }
      return fail("missing port in address");
    }
    host = endpoint.substr(1, close - 1);
    if (host.find('[') != std::string::npos) return fail("unexpected '[' in address");
  } else {
    host = endpoint.substr(0, colon);
    if (host.find(':') != std::string::npos) return fail("too many colons in address");
    if (host.find('[') != std::string::npos) return fail("unexpected '[' in address");
    if (host.find(']') != std::string::npos) return fail("unexpected ']' in address");
  }
  port = endpoint.substr(colon + 1);
  return Error();
}

struct Endpoint {
  sockaddr_storage addr{};
  socklen_t len = 0;
  int family = AF_UNSPEC;
  std::string text;  // "ip:port", "[ipv6]:port"
};

// Resolves "host:port": an IP address is taken as it stands; a host name is
// looked up by the system, and its first IPv4 address preferred.
Error Resolve(const std::string& endpoint_text, Endpoint& ep) {
  std::string host, port;
  if (Error err = SplitHostPort(endpoint_text, host, port)) return err;

  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_family = AF_UNSPEC;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* list = nullptr;
  const char* node = host.empty() ? nullptr : host.c_str();
  int rc = ::getaddrinfo(node, port.c_str(), &hints, &list);
  if (rc == EAI_NONAME) {
    hints.ai_flags = AI_NUMERICSERV;
    rc = ::getaddrinfo(node, port.c_str(), &hints, &list);
  }
  if (rc != 0) {
    if (rc == EAI_SERVICE) return Error("address " + endpoint_text + ": invalid port");
    return Error("lookup " + host + ": " + ::gai_strerror(rc));
  }
  const addrinfo* pick = list;
  for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
    if (a->ai_family == AF_INET) {
      pick = a;
      break;
    }
  }
  ::memcpy(&ep.addr, pick->ai_addr, pick->ai_addrlen);
  ep.len = pick->ai_addrlen;
  ep.family = pick->ai_family;
  ::freeaddrinfo(list);

  char ip[INET6_ADDRSTRLEN] = "";
  if (ep.family == AF_INET6) {
    ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&ep.addr)->sin6_addr, ip, sizeof ip);
    ep.text = std::string("[") + ip + "]:" + port;
  } else {
    ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&ep.addr)->sin_addr, ip, sizeof ip);
    ep.text = std::string(ip) + ":" + port;
  }
  return Error();
}

int MillisLeft(Clock::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on `fd` until the deadline; false when time ran out.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int rc = ::poll(&p, 1, MillisLeft(deadline));
    if (rc > 0) return true;
    if (rc == 0) return false;
    if (errno != EINTR) return true;  // let the next call report the failure
  }
}

Error Dial(const Endpoint& ep, int& fd_out) {
  auto fail = [&](const std::string& why) { return Error("dial tcp " + ep.text + ": " + why); };
  int fd = ::socket(ep.family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return fail(::strerror(errno));
  fd_out = fd;
  auto deadline = Clock::now() + g_timeout;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&ep.addr), ep.len) != 0) {
    if (errno != EINPROGRESS && errno != EINTR) return fail(::strerror(errno));
    if (!WaitFor(fd, POLLOUT, deadline)) return fail(TimeoutText());
    int so_error = 0;
    socklen_t len = sizeof so_error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &len) != 0) so_error = errno;
    if (so_error != 0) return fail(::strerror(so_error));
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return Error();
}

}  // namespace

void SetExchangeTimeout(std::chrono::milliseconds timeout) { g_timeout = timeout; }

Result<std::string> sendToCard(const std::string& address, const std::string& command) {
  Endpoint ep;
  if (Error err = Resolve(address + ":" + kCardPort, ep)) {
    Err("ResolveTCPAddr failed: " + err.text() + "\n");
    return {"", err};
  }

  int fd = -1;
  Error dial_err = Dial(ep, fd);
  Socket sock(fd);
  if (dial_err) {
    Err("Dial TCP failed: " + dial_err.text() + "\n");
    return {"", dial_err};
  }

  // The command goes out in one write, without any terminator.
  size_t sent = 0;
  while (sent < command.size()) {
    ssize_t n = ::send(sock.fd(), command.data() + sent, command.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Error err("write tcp " + ep.text + ": " + ::strerror(errno));
      Err("TCP Write data failed: " + err.text() + "\n");
      return {"", err};
    }
    sent += static_cast<size_t>(n);
  }

  // One read: whatever it delivers is the reply. A closed connection or a
  // failed read is an empty reply; only a card that stays silent fails.
  if (!WaitFor(sock.fd(), POLLIN, Clock::now() + g_timeout)) {
    Error err("read tcp " + ep.text + ": " + TimeoutText());
    Err("TCP Read data failed: " + err.text() + "\n");
    return {"", err};
  }
  char buf[kReplyBufferSize];
  ssize_t n;
  do {
    n = ::recv(sock.fd(), buf, sizeof buf, 0);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return {"", Error()};
  return {std::string(buf, static_cast<size_t>(n)), Error()};
}

}  // namespace cardtool
