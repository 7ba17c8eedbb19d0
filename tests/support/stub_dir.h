// StubDir: a temporary directory of small shell programs written by a test,
// removed with everything in it when the fixture goes.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace test_support {

class StubDir {
 public:
  StubDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ctl-process-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    dir_ = tmpl;
  }
  ~StubDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  StubDir(const StubDir&) = delete;
  StubDir& operator=(const StubDir&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Writes an executable /bin/sh script `name` with `body` after the "#!" line.
  std::string Script(const std::string& name, const std::string& body) const {
    std::string path = Path(name);
    {
      std::ofstream f(path, std::ios::binary);
      f << "#!/bin/sh\n" << body << "\n";
    }
    ::chmod(path.c_str(), 0755);
    return path;
  }

  // Makes a named pipe `name`.
  std::string Fifo(const std::string& name) const {
    std::string path = Path(name);
    if (::mkfifo(path.c_str(), 0600) != 0) std::abort();
    return path;
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace test_support
