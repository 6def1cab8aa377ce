// Ending a call: the modem's hang-up sequence, and the input flush it
// uses.
#pragma once

// Ends the call and the program (exit code 0). In local mode at once.
// With a port: 3000 ms, FlushInput, three Ctrl-A (1) to the port, 1500 ms,
// FlushInput, "ATH\r", 1500 ms, FlushInput, then ClosePort, which drops DTR
// so the modem lets the caller go.
[[noreturn]] void HangUp();

// Drops the local keyboard's type-ahead and, with a port in use, every
// received byte, letting the caller send again if the driver had stopped
// it.
void FlushInput();
