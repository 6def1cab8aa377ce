// Lines for the sysop on the local screen (the standard output); nothing
// here reaches the caller.
#pragma once

#include <string_view>

// Writes `line` and CR LF.
void ShowLocalLine(std::string_view line = {});
