// Which local console the program gets (VORTAN_CONSOLE).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::console {

enum class ConsoleMode {
  kTty,         // the cells drawn on the terminal
  kTranscript,  // the bytes written through unchanged
  kNone,        // nothing shown, no keys read
};

// `setting` is VORTAN_CONSOLE ("tty", "transcript" or "none"; anything
// else chooses by itself); `backends` are the COM ports' line backends as
// VORTAN_COM1.. name them ("fd:N", "fd:N,telnet" or a device path). By
// itself the choice is none when a backend is the same file as `inputFd`
// or `outputFd` (the caller on the standard streams), else tty when
// `outputFd` is a terminal, else transcript. A backend is compared by
// device and inode and never opened.
ConsoleMode ChooseConsoleMode(std::string_view setting, const std::vector<std::string>& backends,
                              int inputFd, int outputFd);

}  // namespace platform::console
