// The host terminal behind the standard streams: raw input, its size, and
// putting it back as it was.
#pragma once

#include <string_view>

namespace platform::console {

bool IsTerminal(int fd);

// The terminal's size in character cells; false when `fd` is no terminal
// or it does not say.
bool TerminalSize(int fd, int& columns, int& rows);

// Puts the terminal of `fd` into raw input (each key as it is typed, no
// echo, no line editing, no flow control, CR not turned into LF) and keeps
// its settings for RestoreHostTerminal. Ctrl-C still interrupts; Ctrl-Z
// and Ctrl-\ are plain keys, so the terminal is never left raw under a
// stopped program.
void EnterRawInput(int fd);

// What RestoreHostTerminal writes to the standard output before it puts
// the settings back; replaced at every render.
void SetFinishText(std::string_view text);

// Writes the finish text and restores the saved terminal settings, once
// for each time they were set. Async-signal-safe.
void RestoreHostTerminal();

}  // namespace platform::console
