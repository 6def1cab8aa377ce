// Text for the sysop on the local screen through the standard output, where
// backspace, line feed, carriage return and bell act and every other byte
// shows as the one cell it is; nothing here reaches the caller.
#pragma once

#include <string_view>

// Writes `line` and CR LF.
void ShowLocalLine(std::string_view line = {});

// Writes `text` with no line end after it.
void ShowLocalText(std::string_view text);
