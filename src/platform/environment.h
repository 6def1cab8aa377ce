// The program's environment and command tail, and its start.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Starts the platform: builds the command tail from argv, notes the
// directory the program started in (drive C: by default), installs the
// signal handlers and chooses the console. main() calls it first, once.
// Under the test platform it installs no signal handlers.
void StartPlatform(int argc, char** argv);

// The command tail as DOS gave it: a leading blank, the arguments joined by
// one blank as they stand (no quoting added), cut to 127 characters. Empty
// when there are no arguments.
std::string CommandTail();

// The value of an environment variable, or "" when it is not set. Names are
// matched exactly (case counts); an empty name, or one holding "=" or NUL,
// is never set. Under the test platform testing::SetEnv and UnsetEnv
// override the host's environment.
std::string GetEnv(std::string_view name);

// True when the variable is set (possibly to "").
bool EnvIsSet(std::string_view name);

// Every environment string ("NAME=value") in the order the environment
// holds them, as the program sees them (under the test platform with the
// test's overrides: a set name replaces its string or is added at the end,
// an unset one is left out).
std::vector<std::string> EnvironmentStrings();

}  // namespace platform
