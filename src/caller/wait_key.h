// The one wait for the caller: a key from the local keyboard or a byte
// from the caller, while the status block, the carrier, the caller's time
// and the three minutes without a key are watched.
#pragma once

#include <cstdint>

constexpr int32_t kInactivitySeconds = 180;  // without a key, the call ends
constexpr int32_t kWarningSeconds = 60;      // the warning comes this long before
constexpr uint8_t kAltF2Key = 233;           // ReadKeyCode's code for Alt-F2

// Gives the next key, never 0 and never a line feed. Local keys come
// first, then bytes from the caller (with a port in use). A space that
// follows an output cut short by a key is swallowed (and clears
// OutputInterrupted); any other byte from the caller clears the flag too,
// a local key other than a space leaves it. A NUL byte is no key.
//
// Each pass draws the status block and tests the carrier (StatusLine).
// With the caller's time used up: "YOU HAVE RUN OUT OF LOGON TIME!" and
// HangUp. The deadline is 180 s after this call of WaitKey, counted in the
// whole seconds of time passing (RunningSeconds), so neither midnight nor
// a change of the time of day moves it; when more than 120 s have passed, once: three bells a second apart, the
// warning, and the prompt that stood left of the cursor on the local
// screen (shown again cell for cell through the standard screen output);
// past the deadline: "You are being logged off!" and HangUp.
// Alt-F2 on the local keyboard ends the program at once (exit code 0).
//
// Between passes it sleeps in the platform until a key or a byte arrives,
// the line changes, or the monotonic clock reaches its next whole second.
uint8_t WaitKey();
