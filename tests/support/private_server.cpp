#include "support/private_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "adapters/data_save/mongo/client.h"
#include "support/process.h"

// POSIX leaves this declaration to the program; Start passes it on so that the server inherits the
// test's environment.
extern char** environ;

namespace test_support {
namespace {

// A file that cannot be opened reads as "". Trailing line ends are cut because they would
// otherwise become part of the last classpath entry.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string s = ss.str();
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// Gives the full path of the first match, which Start needs because posix_spawn, unlike
// posix_spawnp, does not search PATH.
std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return "";
  std::stringstream ss(path);
  std::string dir;
  while (std::getline(ss, dir, ':')) {
    std::string full = dir + "/" + name;
    if (::access(full.c_str(), X_OK) == 0) return full;
  }
  return "";
}

// A file of the Java stand-in's build. Appended piece by piece, not joined
// with operator+ on temporaries: GCC 12 at -O2 (the ARM64 build) takes the
// moved temporary's copy for an out-of-bounds write (-Warray-bounds).
std::string StandinPath(const char* name) {
  std::string path = CTL_SOURCE_DIR;
  path += "/.dev/standin/";
  path += name;
  return path;
}

bool Ping(const std::string& host) {
  auto [pool, err] = data_save::mongo::ClientPool::Create("mongodb://" + host + ":27017",
                                                          std::chrono::milliseconds(500));
  if (err) return false;
  // Ping yields an Error that converts to true on failure, hence the negation.
  return !pool->Acquire().Ping();
}

}  // namespace

PrivateServer::PrivateServer(std::string host, std::string data_dir, bool keep_data)
    : host_(std::move(host)), data_dir_(std::move(data_dir)), keep_data_(keep_data) {}

PrivateServer::~PrivateServer() { Stop(); }

std::string PrivateServer::Unavailable() {
  if (!FindOnPath("mongod").empty()) return "";
  if (FindOnPath("java").empty()) return "neither mongod nor java on PATH";
  const std::string classpath = StandinPath("classpath.txt");
  if (!std::filesystem::exists(classpath)) {
    return "the Java stand-in is not built (run scripts/dev-db start once)";
  }
  return "";
}

// Call it while no server of this object is running: a second spawn would overwrite pid_, and the
// first child could no longer be stopped.
std::string PrivateServer::Start() {
  if (auto why = Unavailable(); !why.empty()) return why;
  std::filesystem::create_directories(data_dir_);
  std::vector<std::string> args;
  std::string mongod = FindOnPath("mongod");
  if (!mongod.empty()) {
    args = {mongod, "--bind_ip", host_, "--port", "27017", "--dbpath", data_dir_, "--quiet"};
  } else {
    std::string cp = StandinPath("classes");
    cp += ':';
    cp += ReadFile(StandinPath("classpath.txt"));
    args = {FindOnPath("java"), "-Xmx512m", "-cp", cp, "standin.Main", host_, "27017"};
    if (keep_data_) args.push_back(data_dir_ + "/data.h2");
  }
  // These pointers lead into the strings of args, which must stay unchanged until the spawn.
  std::vector<char*> argv = PointersTo(args);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string log = data_dir_ + "/server.log";
  // Both descriptors open the same file separately, so O_APPEND keeps them from overwriting each
  // other, and a restart adds to the earlier log.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    // After a failed spawn the value of pid_ is unspecified, so it must not reach a later kill.
    pid_ = -1;
    return "cannot start " + args[0];
  }
  // 240 pauses of 250 ms make 60 s; the time spent in the pings comes on top.
  for (int i = 0; i < 240; ++i) {
    if (Ping(host_)) return "";
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child has been reaped and its pid may be reused, so nothing may signal it from here
      // on.
      pid_ = -1;
      return "the server exited; see " + log;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  Stop();
  return "the server did not answer within 60 s; see " + log;
}

void PrivateServer::Freeze() {
  // The check matters: kill with pid -1 would signal every process the user may signal.
  if (pid_ > 0) ::kill(pid_, SIGSTOP);
}

std::string PrivateServer::Thaw() {
  if (pid_ <= 0) return "not running";
  ::kill(pid_, SIGCONT);
  for (int i = 0; i < 240; ++i) {
    if (Ping(host_)) return "";
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return "the server did not answer within 60 s of its thaw";
}

// Does nothing without a child, so the destructor may follow an explicit call. SIGCONT goes first
// because a stopped process would not act on SIGTERM. The loop allows 200 pauses of 100 ms, which
// is 20 s.
void PrivateServer::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGCONT);
  ::kill(pid_, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ::kill(pid_, SIGKILL);
  int status;
  // SIGKILL cannot be caught or ignored, so this wait may block; it also keeps a zombie from
  // staying behind.
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

}  // namespace test_support
