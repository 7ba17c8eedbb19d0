// ScopedSettings: saves every process-wide setting on construction and puts
// them all back on destruction, so a test may change any of them freely.
#pragma once

#include "lib_util/settings.h"

namespace test_support {

class ScopedSettings {
 public:
  ScopedSettings() : saved_(lib_util::settings()) {}
  ~ScopedSettings() { lib_util::settings() = saved_; }
  ScopedSettings(const ScopedSettings&) = delete;
  ScopedSettings& operator=(const ScopedSettings&) = delete;

 private:
  lib_util::Settings saved_;
};

}  // namespace test_support
