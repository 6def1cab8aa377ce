/*
 * Switches a terminal to raw input and undoes it later, even from a signal handler. EnterRawInput
 * and SetFinishText each store their data first and only then publish it through an atomic.
 * RestoreHostTerminal claims both with an exchange, so calling it again does nothing until one is
 * set anew.
 */
#include "platform/console/terminal.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform::console {

namespace {

// Everything RestoreHostTerminal touches is fixed-size and reached without
// locks, so that a crash signal's handler may call it.
struct termios SavedSettings;
int SavedFd = -1;
std::atomic<bool> RawInputSet{false};

constexpr size_t kFinishTextSize = 96;
char FinishTexts[2][kFinishTextSize];
size_t FinishLengths[2] = {0, 0};
std::atomic<int> ActiveFinishText{-1};  // -1: nothing to write

}  // namespace

bool IsTerminal(int fd) { return isatty(fd) == 1; }

bool TerminalSize(int fd, int& columns, int& rows) {
  struct winsize size;
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

void EnterRawInput(int fd) {
  struct termios settings;
  if (tcgetattr(fd, &settings) != 0) return;
  // A further call before a restore must not save again, or the raw settings would replace the
  // original ones.
  if (!RawInputSet.load()) {
    SavedSettings = settings;
    SavedFd = fd;
    RawInputSet.store(true);
  }
  settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  settings.c_cc[VSUSP] = _POSIX_VDISABLE;
  settings.c_cc[VQUIT] = _POSIX_VDISABLE;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &settings);
}

void SetFinishText(std::string_view text) {
  // Fills the slot not in use, so a handler interrupting the copy still finds the previous text
  // whole: with 0 active it takes 1, with 1 or -1 it takes 0.
  const int next = ActiveFinishText.load() == 0 ? 1 : 0;
  const size_t length = text.size() < kFinishTextSize ? text.size() : kFinishTextSize;
  std::memcpy(FinishTexts[next], text.data(), length);
  FinishLengths[next] = length;
  ActiveFinishText.store(next);
}

void RestoreHostTerminal() {
  // The code a signal interrupted may still have to read its own errno.
  const int savedErrno = errno;
  const int finish = ActiveFinishText.exchange(-1);
  if (finish >= 0) {
    const char* text = FinishTexts[finish];
    size_t left = FinishLengths[finish];
    while (left > 0) {
      const ssize_t written = write(STDOUT_FILENO, text, left);
      if (written < 0 && errno == EINTR) continue;
      // Gives up only the text; the settings are still put back below.
      if (written <= 0) break;
      text += written;
      left -= static_cast<size_t>(written);
    }
  }
  if (RawInputSet.exchange(false)) tcsetattr(SavedFd, TCSANOW, &SavedSettings);
  errno = savedErrno;
}

}  // namespace platform::console
