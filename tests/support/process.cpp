/*
 * Runs a program with given input, environment, directory and umask, and collects its output and
 * exit status under a time-out. RunProcess prepares the arguments and pipes, forks, and learns
 * over a separate report pipe whether ChildExec reached the new program. One poll loop then feeds
 * standard input and drains the outputs, and a last loop waits for the exit. On time-out the
 * child's whole process group is killed.
 */
#include "support/process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>

extern char** environ;

namespace test_support {
namespace {

using Clock = std::chrono::steady_clock;

// Owns one file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  // Two owners of one descriptor would close it twice, and the second close could hit an unrelated
  // file that had been given the same number.
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Close(); }
  int get() const { return fd_; }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  // May be called repeatedly. The -1 it leaves also tells the poll loop in RunProcess that this
  // stream is finished.
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Close-on-exec keeps the pipe ends themselves out of the new program, which gets just the dup2
// copies. Without it the child would hold the write end of its own input and never see its end,
// and the report pipe would stay open after a successful exec.
bool MakePipe(Fd& read_end, Fd& write_end) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  read_end.Reset(fds[0]);
  write_end.Reset(fds[1]);
  return true;
}

// Writing into a pipe whose reader has gone must give EPIPE, not kill the
// test process. The children get the default action back before exec.
void IgnoreSigpipeOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGPIPE, &sa, nullptr);
  });
}

// Inherited entries whose name occurs in extra are left out, then extra is appended whole. With
// A=1 and B=2 inherited and A=3 in extra, the result is B=2, A=3.
std::vector<std::string> BuildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string entry(*e);
    bool replaced = false;
    for (const auto& x : extra) {
      if (name_of(x) == name_of(entry)) replaced = true;
    }
    if (!replaced) env.push_back(std::move(entry));
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// Runs in the forked child: only async-signal-safe calls until exec.
[[noreturn]] void ChildExec(const char* path,
                            char* const* argv,
                            char* const* envp,
                            int in_fd,
                            int out_fd,
                            int err_fd,
                            const char* cwd,
                            const std::optional<mode_t>& mask,
                            int report_fd) {
  ::setpgid(0, 0);
  // An ignored signal stays ignored across execve, so the default must be restored here. The
  // signal mask is inherited as well and is cleared below.
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGPIPE, &sa, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // dup2 onto 0, 1, 2 clears close-on-exec on the copies only.
  if (::dup2(in_fd, 0) < 0 || ::dup2(out_fd, 1) < 0 || ::dup2(err_fd, 2) < 0) {
    // errno is saved before write can change it. _exit skips the exit handlers and the stdio
    // buffers copied from the test process, which would otherwise be flushed twice.
    int e = errno;
    (void)!::write(report_fd, &e, sizeof e);
    ::_exit(127);
  }
  // This comes before execve, so a relative program path is resolved against the new directory.
  if (cwd != nullptr && ::chdir(cwd) != 0) {
    int e = errno;
    (void)!::write(report_fd, &e, sizeof e);
    ::_exit(127);
  }
  if (mask) ::umask(*mask);
  ::execve(path, argv, envp);
  // Reached only when execve fails, since on success it does not return.
  int e = errno;
  (void)!::write(report_fd, &e, sizeof e);
  ::_exit(127);
}

// Sets either exit_status or term_signal. A wait interrupted by a signal is repeated; another
// failure leaves the result as it was.
void WaitChild(pid_t pid, ProcessResult& result) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return;
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.term_signal = WTERMSIG(status);
}

}  // namespace

// The pointers lead into the caller's strings, so texts must outlive them and stay unchanged. The
// closing null is the end mark that execve and posix_spawn expect.
std::vector<char*> PointersTo(std::vector<std::string>& texts) {
  std::vector<char*> ptrs;
  for (auto& t : texts) ptrs.push_back(t.data());
  ptrs.push_back(nullptr);
  return ptrs;
}

ProcessResult RunProcess(const std::string& path,
                         const std::vector<std::string>& args,
                         const ProcessOptions& options) {
  IgnoreSigpipeOnce();
  ProcessResult result;

  // All strings and pointer arrays are built before the fork, because allocating memory in the
  // child is not async-signal-safe.
  std::vector<std::string> argv_texts;
  argv_texts.push_back(path);
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<std::string> env_texts = BuildEnvironment(options.env);
  std::vector<char*> argv = PointersTo(argv_texts);
  std::vector<char*> envp = PointersTo(env_texts);

  // Their destructors close whatever is open on each early return. With merge_output the err pair
  // stays at -1, and the poll loop passes over it.
  Fd in_r, in_w, out_r, out_w, err_r, err_w, rep_r, rep_w;
  if (!MakePipe(in_r, in_w) || !MakePipe(out_r, out_w) || !MakePipe(rep_r, rep_w) ||
      (!options.merge_output && !MakePipe(err_r, err_w))) {
    result.exit_status = 127;
    result.err = std::string("pipe: ") + ::strerror(errno);
    return result;
  }
  // When merged, descriptors 1 and 2 of the child share one pipe, so its writes arrive in the
  // order they were made.
  int child_err = options.merge_output ? out_w.get() : err_w.get();

  pid_t pid = ::fork();
  if (pid < 0) {
    result.exit_status = 127;
    result.err = std::string("fork: ") + ::strerror(errno);
    return result;
  }
  if (pid == 0) {
    ChildExec(path.c_str(),
              argv.data(),
              envp.data(),
              in_r.get(),
              out_w.get(),
              child_err,
              options.cwd.empty() ? nullptr : options.cwd.c_str(),
              options.umask,
              rep_w.get());
  }
  ::setpgid(pid, pid);  // also done by the child; whichever runs first wins the race
  // The parent must drop its copies of the child's ends. With out_w or rep_w still open here,
  // reading those pipes would never reach the end; with in_r open, writing would not report that
  // the child has gone.
  in_r.Close();
  out_w.Close();
  err_w.Close();
  rep_w.Close();

  // The report pipe closes on a successful exec; otherwise it carries errno.
  int exec_errno = 0;
  ssize_t n;
  // Blocks until the exec has succeeded, which gives 0 bytes, or a failed step has sent its errno.
  while ((n = ::read(rep_r.get(), &exec_errno, sizeof exec_errno)) < 0 && errno == EINTR) {
  }
  if (n == static_cast<ssize_t>(sizeof exec_errno)) {
    // The child is reaped first, then its status is replaced by the fixed 127 and a message.
    WaitChild(pid, result);
    result.exit_status = 127;
    result.err = "cannot run " + path + ": " + ::strerror(exec_errno);
    return result;
  }

  size_t written = 0;
  // Without input, closing at once lets the child read the end of its input. Otherwise writes must
  // not block: a child stuck on a full output pipe would stop reading while this process was stuck
  // writing, and neither could go on.
  if (options.stdin_data.empty()) {
    in_w.Close();
  } else {
    ::fcntl(in_w.get(), F_SETFL, ::fcntl(in_w.get(), F_GETFL) | O_NONBLOCK);
  }

  const auto deadline = Clock::now() + options.timeout;
  Clock::time_point drain_deadline{};
  char buf[65536];
  // Runs until both outputs are closed; input not yet written by then is dropped.
  while (out_r.get() >= 0 || err_r.get() >= 0) {
    auto now = Clock::now();
    if (!result.timed_out && now >= deadline) {
      // The negative pid in the first kill addresses the group made by setpgid, so the child's own
      // children end too.
      result.timed_out = true;
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
      in_w.Close();
      // Descendants that left the group could keep the pipes open: stop soon.
      drain_deadline = now + std::chrono::seconds(1);
    }
    if (result.timed_out && now >= drain_deadline) break;
    auto limit = result.timed_out ? drain_deadline : deadline;
    // Both limits lie after now at this point, so the wait is positive and never the negative
    // value that means no limit to poll. Rounding up turns 0.4 ms into 1 ms; rounding down would
    // give 0 and a busy loop.
    int wait_ms =
        static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(limit - now).count());

    pollfd fds[3];
    // Open descriptors are packed from the front, and an index of -1 means not polled. With
    // standard output closed, standard error takes slot 0.
    int count = 0;
    int out_i = -1, err_i = -1, in_i = -1;
    if (out_r.get() >= 0) fds[out_i = count++] = {out_r.get(), POLLIN, 0};
    if (err_r.get() >= 0) fds[err_i = count++] = {err_r.get(), POLLIN, 0};
    if (in_w.get() >= 0) fds[in_i = count++] = {in_w.get(), POLLOUT, 0};
    int ready = ::poll(fds, count, wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Any event leads to a read, including the hang-up that poll reports unasked. Data still in
    // the pipe is read on later rounds before read returns 0 and the descriptor is closed, so the
    // last output is kept.
    auto drain = [&](int i, Fd& fd, std::string& into) {
      if (i < 0 || fds[i].revents == 0) return;
      ssize_t got = ::read(fd.get(), buf, sizeof buf);
      if (got > 0) {
        into.append(buf, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        fd.Close();
      }
    };
    drain(out_i, out_r, result.out);
    drain(err_i, err_r, result.err);
    if (in_i >= 0 && fds[in_i].revents != 0) {
      ssize_t put = ::write(
          in_w.get(), options.stdin_data.data() + written, options.stdin_data.size() - written);
      if (put > 0) {
        // A pipe may accept a part only: if 65536 of 100000 bytes go in, the next write starts
        // there with 34464 left. Closing after the last byte gives the child its end of input.
        written += static_cast<size_t>(put);
        if (written == options.stdin_data.size()) in_w.Close();
      } else if (put < 0 && errno != EINTR && errno != EAGAIN) {
        in_w.Close();  // the child closed its standard input (EPIPE)
      }
    }
  }
  in_w.Close();
  out_r.Close();
  err_r.Close();
  // The child may have closed its outputs and still run: the time-out holds.
  while (!result.timed_out) {
    int status = 0;
    // WNOHANG returns 0 while the child runs, so the deadline can be checked between tries.
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) {
      if (done == pid && WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
      if (done == pid && WIFSIGNALED(status)) result.term_signal = WTERMSIG(status);
      return result;
    }
    if (Clock::now() >= deadline) {
      result.timed_out = true;
      break;
    }
    ::usleep(1000);
  }
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  // Reached after a time-out alone. The child is reaped here, and term_signal shows the SIGKILL
  // unless it had already ended by itself.
  WaitChild(pid, result);
  return result;
}

}  // namespace test_support
