#include "lib_util/process/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>

extern char** environ;

namespace lib_util::process {
namespace {

std::mutex g_mu;
std::shared_ptr<Runner> g_runner;

std::string ErrnoText(int code) {
  char buf[256];
  // GNU strerror_r: answers a pointer to the text (thread-safe, unlike strerror).
  return std::string(strerror_r(code, buf, sizeof buf));
}

// Closes a descriptor on scope exit.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// posix_spawn file actions and attributes, released on scope exit.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Reads the child's output until the pipe reaches end of file or, when the
// child's end can be watched, until the child has ended and the pipe holds
// nothing more (a grandchild may keep the write end open indefinitely).
void CollectOutput(int read_fd, pid_t pid, std::string& out) {
  // A descriptor that becomes readable when the child ends (-1 where the
  // kernel has none; then the pipe's end of file ends the run).
  Fd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  char buf[64 * 1024];
  for (;;) {
    pollfd fds[2] = {{read_fd, POLLIN, 0}, {pidfd.get(), POLLIN, 0}};
    int n = ::poll(fds, pidfd.get() >= 0 ? 2 : 1, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents != 0) {
      ssize_t k = ::read(read_fd, buf, sizeof buf);
      if (k > 0) {
        out.append(buf, static_cast<size_t>(k));
        continue;
      }
      if (k < 0 && errno == EINTR) continue;
      return;  // end of file or a read error
    }
    if (pidfd.get() >= 0 && fds[1].revents != 0) {
      // The child has ended: everything it wrote is already in the pipe.
      int flags = ::fcntl(read_fd, F_GETFL);
      ::fcntl(read_fd, F_SETFL, flags | O_NONBLOCK);
      for (;;) {
        ssize_t k = ::read(read_fd, buf, sizeof buf);
        if (k > 0) {
          out.append(buf, static_cast<size_t>(k));
          continue;
        }
        if (k < 0 && errno == EINTR) continue;
        return;  // empty (EAGAIN), end of file or a read error
      }
    }
  }
}

}  // namespace

Error StartError(std::string_view program, std::string_view reason) {
  return Error(std::string(program) + ": cannot start: " + std::string(reason));
}

Error ExitStatusError(std::string_view program, int status) {
  return Error(std::string(program) + ": exit status " + std::to_string(status));
}

Error SignalError(std::string_view program, int signal) {
  return Error(std::string(program) + ": killed by signal " + std::to_string(signal));
}

RunResult RunChildProcess(const std::string& program, const std::vector<std::string>& args) {
  if (program.empty()) return {"", StartError(program, "empty program name")};
  // A NUL byte would silently cut the text handed to the program.
  if (program.find('\0') != std::string::npos)
    return {"", StartError(program, "NUL byte in the program name")};
  for (const auto& a : args) {
    if (a.find('\0') != std::string::npos)
      return {"", StartError(program, "NUL byte in an argument")};
  }

  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return {"", StartError(program, ErrnoText(errno))};
  Fd read_end(pipe_fds[0]);
  Fd write_end(pipe_fds[1]);

  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, write_end.get(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // The child starts with no blocked signals and default dispositions, whatever
  // this process has set up for itself.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&setup.attr, &none);
  posix_spawnattr_setsigdefault(&setup.attr, &all);
  posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  // posix_spawnp searches PATH for a name without "/" and uses any other as a path.
  int rc = ::posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), environ);
  write_end.Reset();
  if (rc != 0) return {"", StartError(program, ErrnoText(rc))};

  RunResult result;
  CollectOutput(read_end.get(), pid, result.output);
  read_end.Reset();

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      result.err = Error(program + ": cannot wait: " + ErrnoText(errno));
      return result;
    }
  }
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) != 0) result.err = ExitStatusError(program, WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    result.err = SignalError(program, WTERMSIG(status));
  }
  return result;
}

RunResult run_program(const std::string& program, const std::vector<std::string>& args) {
  std::shared_ptr<Runner> runner;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    runner = g_runner;
  }
  if (runner) return (*runner)(program, args);
  return RunChildProcess(program, args);
}

void SetRunnerForTest(Runner runner) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_runner = runner ? std::make_shared<Runner>(std::move(runner)) : nullptr;
}

}  // namespace lib_util::process
