// Each pass of WaitKey's loop: the status block, at most one key or byte
// taken, then the limits in turn (the caller's time, the inactivity warning,
// the logoff); a pass that took nothing sleeps to the next whole second.
#include "caller/wait_key.h"

#include <string>

#include "caller/caller_output.h"
#include "caller/hang_up.h"
#include "caller/minutes_left.h"
#include "caller/next_second.h"
#include "caller/port_in_use.h"
#include "caller/status_line.h"
#include "platform/clock.h"
#include "platform/program_exit.h"
#include "serial/serial.h"
#include "util/clock_text.h"
#include "util/keyboard.h"
#include "util/screen.h"

namespace {

constexpr int kWarningBells = 3;
constexpr uint32_t kBellPauseMs = 1000;

constexpr std::string_view kOutOfTime = "\r\n\r\nYOU HAVE RUN OUT OF LOGON TIME!\r\n";
constexpr std::string_view kWarning =
    "\r\nYou have another minute to execute a\r\ncommand or you will be logged off!\r\n";
constexpr std::string_view kLoggedOff =
    "\r\n\r\nYou are being logged off! \r\nYou have not pressed a key for 3 minutes!\r\n\r\n";

struct Pass {
  uint8_t key = 0;
  bool tookInput = false;  // a key or byte was taken, even one that was dropped
};

void TakeLocalKey(Pass& pass) {
  pass.tookInput = true;
  pass.key = ReadKeyCode();
  if (OutputInterrupted && pass.key == ' ') {
    OutputInterrupted = false;
    pass.key = 0;
  }
  if (pass.key == kAltF2Key) {
    platform::NoteEnding("Alt-F2 at the local keyboard");
    platform::EndProgram(0);
  }
}

void TakeCallerByte(uint16_t port, Pass& pass) {
  uint8_t byte = 0;
  if (!PortRead(port, byte)) return;
  pass.tookInput = true;
  pass.key = byte;
  if (OutputInterrupted) {
    OutputInterrupted = false;
    if (byte == ' ') pass.key = 0;
  }
}

// The local screen's cursor row from column 1 up to the cursor.
std::string TextLeftOfCursor() {
  std::string text;
  const int row = CursorY();
  for (int column = 1; column < CursorX(); ++column) text.push_back(static_cast<char>(CharAt(column, row)));
  return text;
}

void WarnOfLogoff() {
  const std::string prompt = TextLeftOfCursor();
  for (int i = 0; i < kWarningBells; ++i) {
    Beep();
    platform::DelayMs(kBellPauseMs);
  }
  SendText(kWarning);
  SendTextShownPlain(prompt);
}

}  // namespace

uint8_t WaitKey() {
  bool warned = false;
  // Counted in the seconds of time passing, which do not wrap at midnight.
  const int64_t deadline = RunningSeconds() + kInactivitySeconds;
  for (;;) {
    StatusLine();
    Pass pass;
    const uint16_t port = CallerPortInUse();
    if (KeyCodeWaiting()) {
      TakeLocalKey(pass);
    } else if (port != 0) {
      TakeCallerByte(port, pass);
    }
    if (MinutesLeft() == 0) {
      platform::NoteEnding("time used up");
      SendText(kOutOfTime);
      HangUp();
    }
    if (!warned && RunningSeconds() > deadline - kWarningSeconds) {
      warned = true;
      WarnOfLogoff();
    }
    if (RunningSeconds() > deadline) {
      platform::NoteEnding("idle time-out");
      SendText(kLoggedOff);
      HangUp();
    }
    if (pass.key == '\n') pass.key = 0;
    if (pass.key != 0) return pass.key;
    if (!pass.tookInput) SleepToNextSecond();
  }
}
