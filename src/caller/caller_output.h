// Every text the door shows: sent one character at a time to the local
// screen and, with a port in use, to the caller, each character only once
// the transmit ring has emptied, so that the local echo keeps pace with the
// line and a lost caller is noticed at once. No operation here returns an
// error: a lost carrier ends the program inside it (exit code 0).
//
// A port is in use while DoorInfo's comPort names the open caller's port;
// otherwise (local mode, or no port open yet) everything goes to the local
// screen only and no carrier test is made. Texts are cut to 255 characters.
// A transmitter that takes nothing for long ends the call (transmit_wait.h).
#pragma once

#include <string_view>

#include "fileio/shared_text.h"

// The local echo: a text file opened for writing on the device CON by
// InitCallerIO and closed by its exit step. Each character is written to
// it on its own, so that it reaches the console at once and a console that
// understands ANSI escapes renders the door's colours as the caller sees
// them.
extern SharedText ConsoleFile;

// Set when SendInterruptible stopped early; cleared by SendText and
// SendPortOnly at their start; read by WaitKey, which clears it for a byte
// from the caller or a space (see wait_key.h).
extern bool OutputInterrupted;

// Ordinary output to the caller and the local screen. Before each
// character: the carrier test (when it is gone: an empty line, "Carrier
// not detected anymore" and "Aborting processing" on the standard screen
// output, then the end of the program) and the wait for the transmit ring
// to empty, which gives up once 16 whole seconds have passed on the
// stopwatch; then the local echo and PortWrite (a byte it refuses is lost).
void SendText(std::string_view text);

// SendText with the local echo through the standard screen output instead
// of ConsoleFile: for text read back from the screen's cells, which shows
// each byte as the cell it was and never acts on an escape sequence or a
// tab in it.
void SendTextShownPlain(std::string_view text);

// Bytes for the caller or the modem only (the bell, the hang-up commands):
// as SendText without the local echo, and a lost carrier shows only the
// empty line. In local mode it is SendText, so the bell rings locally.
void SendPortOnly(std::string_view text);

// A menu line the caller may cut short: before each character the
// transmit ring must be empty (no pacing limit), then, when a byte from the
// caller or a local key waits, the line stops: "\e[0m" goes out through
// SendText, OutputInterrupted is set and the key is left for WaitKey, so
// every further SendInterruptible line sends only "\e[0m" until WaitKey
// has taken it. A byte PortWrite refuses is offered again. A lost carrier
// shows only the empty line. OutputInterrupted is not cleared at the start.
void SendInterruptible(std::string_view text);

// The bell (7) to the caller only; in local mode it rings on the console.
void Beep();
