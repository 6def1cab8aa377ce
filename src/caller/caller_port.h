// The caller's I/O start-up, opening and closing the caller's port, and
// how the program's endings treat the line.
//
// How the door ends, and the line:
//   normal end (the caller quits)    CloseCallerPort: DTR stays up, the
//                                    modem keeps the caller for the board
//   time used up, 3 minutes idle     HangUp: modem sequence, DTR falls
//   carrier lost, Alt-F2, a stop     the serial driver's exit step closes
//   signal, any other end            the open port: DTR falls
#pragma once

#include <cstdint>

constexpr uint16_t kCallerRingSize = 4000;  // receive and transmit rings, bytes

// The start-up step, after InitSerial and before the door information file
// is read: empties StatusLabel and StatusTitle, sets TimeAdjustSeconds to
// 0 and OutputInterrupted to false, opens ConsoleFile on CON,
// installs the exit step that closes it (which therefore runs before the
// serial driver's), sets what SIGTERM/SIGINT (StopDoor) and SIGHUP
// (HostHungUp) do, and cuts the retrying open short once the caller's
// carrier is gone (SetRetryCutShort).
void InitCallerIO();

// Opens DoorInfo's comPort for the caller: rings of 4000 bytes, XON/XOFF
// obeyed and sent but never passed on, and (unless dteLocked) CTS, DTR and
// RTS flow control; at baudRate when dteLocked, else at maxBaud, 8N1. Port
// 0 is local mode: nothing is opened, and under /DEBUG a line on the
// standard screen output says so. A port that fails to open shows four
// lines (the driver's PortOpenError among them) and ends the program with
// exit code 0.
void OpenCallerPort();

// At the normal end: closes the caller's port leaving DTR and RTS up (the
// transmit ring drained first, for at most a second without progress).
// Nothing in local mode.
void CloseCallerPort();

// What a stop signal does: ends the door as Alt-F2 does (exit code 0; the
// exit steps close the port, dropping DTR).
void StopDoor();

// What a hang-up signal does: with a port in use, the carrier reads lost
// from now on, so the next caller operation ends the door as a lost
// carrier does; in local mode it ends the door as Alt-F2 does.
void HostHungUp();
