/*
 * Runs the display and screensaver programs as child processes and logs what they print. Output of
 * the display program first passes through MaskDisplaySecrets, which works from the list last
 * stored by SetDisplaySecrets. The secrets therefore have to be set before the text holding them
 * is displayed.
 */
#include "adapters/hardware/display_screen.h"

#include <algorithm>
#include <mutex>

#include "lib_util/log/logger.h"
#include "lib_util/process/process.h"
#include "lib_util/record/record.h"

namespace hardware {

namespace log = lib_util::log;

namespace {

std::mutex g_secrets_mu;
std::vector<std::string> g_secrets;  // longest first

}  // namespace

void SetDisplaySecrets(std::vector<std::string> secrets) {
  // An empty text matches at every position, so the loop in MaskDisplaySecrets would insert masks
  // without end.
  std::erase_if(secrets, [](const std::string& s) { return s.empty(); });
  // Longest first, so that a key holding another is masked whole.
  std::stable_sort(secrets.begin(), secrets.end(), [](const std::string& a, const std::string& b) {
    // With "ab" before "abcd", the text "abcd" would become "********cd" and show the tail.
    return a.size() > b.size();
  });
  std::lock_guard<std::mutex> lock(g_secrets_mu);
  g_secrets = std::move(secrets);
}

std::string MaskDisplaySecrets(std::string text) {
  std::lock_guard<std::mutex> lock(g_secrets_mu);
  for (const std::string& secret : g_secrets) {
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
      text.replace(at, secret.size(), lib_util::record::kSecretMask);
      // The search resumes after the mask; otherwise a secret such as "*" would match inside it
      // forever.
      at += lib_util::record::kSecretMask.size();
    }
  }
  return text;
}

lib_util::Error DisplayOnScreen(const std::string& message) {
  auto [output, err] = lib_util::process::run_program(command(), {"-c", "-f0", "-m", message});
  if (err) {
    log::Error("error when display to screen:", err);
    return err;
  }
  log::Info(MaskDisplaySecrets(std::move(output)));
  return lib_util::Error();
}

lib_util::Error StandByScreen() {
  auto [output, err] = lib_util::process::run_program(commandS(), {"start"});
  if (err) {
    log::Info("error: = ", err);
    return err;
  }
  log::Debug(output);
  return lib_util::Error();
}

}  // namespace hardware
