// The start of the platform, the command tail and the environment.
#include "platform/environment.h"

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <set>

#include "platform/internal.h"
#include "platform/testing.h"

namespace platform {

namespace {

constexpr size_t kCommandTailMax = 127;  // what the PSP held

// At most kCommandTailMax characters, whether it comes from the arguments or from a test.
std::string Tail;
// Test overrides: a value, or nullopt for a name the test unset.
std::map<std::string, std::optional<std::string>, std::less<>> Overrides;

// The length 2 is given because the literal would otherwise end at its NUL. A NUL inside a name
// would cut it short for getenv, and the lookup would find a different variable.
bool PlausibleName(std::string_view name) {
  return !name.empty() && name.find_first_of(std::string_view("=\0", 2)) == std::string_view::npos;
}

// The value as the program sees it, or nullopt when not set.
std::optional<std::string> LookUp(std::string_view name) {
  if (!PlausibleName(name)) return std::nullopt;
  if (internal::TestMode()) {
    auto override = Overrides.find(name);
    // An unset override returns nullopt from here, so the host's value stays hidden.
    if (override != Overrides.end()) return override->second;
  }
  // A string_view need not end in a NUL, hence the copy for getenv.
  const char* value = getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

namespace internal {

// Puts one blank before each argument, even an empty one, and adds no quotes. The loop stops once
// the tail is full, so at most one argument overshoots before the cut.
std::string BuildCommandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc && argv[i] != nullptr && tail.size() < kCommandTailMax; ++i) {
    tail += ' ';
    tail += argv[i];
  }
  if (tail.size() > kCommandTailMax) tail.resize(kCommandTailMax);
  return tail;
}

void ResetEnvironment() {
  Tail.clear();
  Overrides.clear();
}

}  // namespace internal

namespace internal {

void StartBeforeConsole(int argc, char** argv) {
  Tail = BuildCommandTail(argc, argv);
  // Loads TZ once for the localtime_r calls of the clock, which need not do so themselves.
  tzset();
  StartDirectory();
  if (!TestMode()) InstallSignalHandlers();
}

}  // namespace internal

void StartPlatform(int argc, char** argv) {
  internal::StartBeforeConsole(argc, argv);
  internal::StartConsole();
}

std::string CommandTail() { return Tail; }

// An unset name and an empty value both give an empty string; EnvIsSet tells them apart.
std::string GetEnv(std::string_view name) { return LookUp(name).value_or(std::string()); }

bool EnvIsSet(std::string_view name) { return LookUp(name).has_value(); }

// Host entries keep their order, with overrides put in their place or dropped when unset. Names
// that only the test has set follow at the end, in the order of the map.
std::vector<std::string> EnvironmentStrings() {
  std::vector<std::string> strings;
  std::set<std::string, std::less<>> replaced;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string text(*entry);
    if (internal::TestMode()) {
      std::string name = text.substr(0, text.find('='));
      auto override = Overrides.find(name);
      if (override != Overrides.end()) {
        replaced.insert(name);
        if (!override->second) continue;
        text = name + "=" + *override->second;
      }
    }
    strings.push_back(std::move(text));
  }
  if (internal::TestMode()) {
    for (const auto& [name, value] : Overrides) {
      if (value && replaced.count(name) == 0) strings.push_back(name + "=" + *value);
    }
  }
  return strings;
}

namespace testing {

void SetEnv(std::string_view name, std::string_view value) {
  Overrides.insert_or_assign(std::string(name), std::string(value));
}

void UnsetEnv(std::string_view name) { Overrides.insert_or_assign(std::string(name), std::nullopt); }

// Cut like a built tail, but no leading blank is added.
void SetCommandTail(std::string_view tail) { Tail = std::string(tail.substr(0, kCommandTailMax)); }

}  // namespace testing

}  // namespace platform
