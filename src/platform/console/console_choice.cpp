/*
 * Chooses the console from an explicit setting, or else from what the standard streams are.
 * Identify looks up the file behind each backend name, and SameFile compares it with input and
 * output before the terminal test decides.
 */
#include "platform/console/console_choice.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>

namespace platform::console {

namespace {

// Drops a trailing ",telnet" first, so "fd:3,telnet" checks descriptor 3. Returns false when the
// name can't be resolved.
bool Identify(const std::string& backend, struct stat& status) {
  std::string_view name = backend;
  if (const size_t comma = name.rfind(','); comma != std::string_view::npos && name.substr(comma) == ",telnet") {
    name = name.substr(0, comma);
  }
  if (name.substr(0, 3) == "fd:") {
    const std::string_view digits = name.substr(3);
    int fd = -1;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
    // The number must fill the rest of the name: "fd:", "fd:3x" and "fd:-1" all fail.
    if (error != std::errc() || end != digits.data() + digits.size() || fd < 0) return false;
    return fstat(fd, &status) == 0;
  }
  return !name.empty() && stat(std::string(name).c_str(), &status) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

ConsoleMode ChooseConsoleMode(std::string_view setting, const std::vector<std::string>& backends,
                              int inputFd, int outputFd) {
  if (setting == "tty") return ConsoleMode::kTty;
  if (setting == "transcript") return ConsoleMode::kTranscript;
  if (setting == "none") return ConsoleMode::kNone;
  struct stat input, output;
  const bool haveInput = fstat(inputFd, &input) == 0;
  const bool haveOutput = fstat(outputFd, &output) == 0;
  for (const std::string& backend : backends) {
    struct stat line;
    // A backend that can't be looked up is skipped, not treated as an error.
    if (!Identify(backend, line)) continue;
    // The flags keep a stat buffer that fstat failed to fill out of the comparison.
    if ((haveInput && SameFile(line, input)) || (haveOutput && SameFile(line, output))) {
      return ConsoleMode::kNone;
    }
  }
  return isatty(outputFd) == 1 ? ConsoleMode::kTty : ConsoleMode::kTranscript;
}

}  // namespace platform::console
