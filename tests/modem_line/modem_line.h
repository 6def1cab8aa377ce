// The test's side of a modem-line test line: a pty whose slave the door
// opens as its serial device, and the lines the shim answers for it. The
// test drives CTS, DSR, DCD and RI, reads DTR and RTS with the time of
// each change, and tells the line which requests to refuse. The master is
// the far end's descriptor.
//
// The shared block is made once per process and named to the shim by an
// inherited descriptor, so a door started by exec (with the shim
// preloaded) or in a forked child sees the same lines.
#pragma once

#include <sys/ioctl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "modem_line_state.h"

namespace modem_line {

// CTS, DSR and DCD high, RI low: a modem with a call.
constexpr uint32_t kAllHighInputs = TIOCM_CTS | TIOCM_DSR | TIOCM_CAR;

struct ModemLine {
  int master = -1;      // the far end
  std::string slave;    // the path the door opens
  ModemLineSlot* slot = nullptr;
};

// True when the shim answers in this process.
bool ShimActive();

// A fresh line: a pty in raw mode, its slot cleared, CTS, DSR and DCD high,
// DTR and RTS low (as a card's outputs before the port is opened).
ModemLine OpenModemLine();
void CloseModemLine(ModemLine& line);

// The inputs, as TIOCM_* bits; each line that changes counts a change.
void SetInputs(const ModemLine& line, uint32_t tiocmInputs);
void SetInput(const ModemLine& line, uint32_t tiocmBit, bool high);
uint32_t Inputs(const ModemLine& line);

// DTR and RTS as the door drives them now (TIOCM_DTR | TIOCM_RTS).
uint32_t Outputs(const ModemLine& line);

struct OutputChange {
  uint64_t nanos = 0;    // CLOCK_MONOTONIC
  uint32_t outputs = 0;  // TIOCM_DTR | TIOCM_RTS after the change
};
// Every change of DTR and RTS so far, oldest first.
std::vector<OutputChange> OutputChanges(const ModemLine& line);

void Refuse(const ModemLine& line, uint32_t requests);

// The far end lowers `tiocmInputs` itself once `bytes` more have been
// written to the line (the door's side cannot see the moment coming).
void LowerAfterBytes(const ModemLine& line, uint32_t tiocmInputs, uint64_t bytes);
uint64_t BytesWritten(const ModemLine& line);
// The time of the first write to the line after NoteNextWrite (0: none yet).
void NoteNextWrite(const ModemLine& line);
uint64_t NextWriteNanos(const ModemLine& line);
uint64_t BytesWhileCtsLow(const ModemLine& line);  // written while CTS was low

// NAME=value settings for a door started by exec with none of this
// process's descriptors: the shim preloaded, and the path of the shared block.
std::vector<std::string> DoorEnvironment();

uint64_t MonotonicNanos();

}  // namespace modem_line
