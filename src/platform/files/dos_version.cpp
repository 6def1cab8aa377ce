// The program sees DOS 3.30; a test sets VORTAN_TEST_DOS_VERSION to run it
// under another version (2.11: the open modes without sharing).
#include <string>

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/wait.h"

namespace platform {
namespace {

constexpr uint16_t kDos330 = 3 * 256 + 30;

// "M.mm" as DOS numbers it: the minor version in hundredths, so "3.3" is
// 3.30; anything else is not a version.
bool ParseVersion(const std::string& text, uint16_t& version) {
  size_t dot = text.find('.');
  std::string major = text.substr(0, dot);
  std::string minor = dot == std::string::npos ? "0" : text.substr(dot + 1);
  if (major.empty() || major.size() > 2 || minor.empty() || minor.size() > 2) return false;
  for (char c : major + minor) {
    if (c < '0' || c > '9') return false;
  }
  int minorValue = std::stoi(minor) * (minor.size() == 1 ? 10 : 1);
  version = static_cast<uint16_t>(std::stoi(major) * 256 + minorValue);
  return true;
}

}  // namespace

uint16_t DosVersion() {
  ServicePoint();
  uint16_t version = kDos330;  // unset or not a version: 3.30 stays
  ParseVersion(GetEnv("VORTAN_TEST_DOS_VERSION"), version);
  return version;
}

}  // namespace platform
