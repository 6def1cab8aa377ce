// Reading the board's door information file line by line, the way the
// board's own files are laid out: a line ends at CR, a LF right after the
// CR is skipped, a LF anywhere else is an ordinary character, and a byte
// 26 or the physical end ends the text. Reading past the end gives empty
// lines and is no error.
//
// The file is read in blocks of 4 KiB through the DOS handles, so that a
// door file comes in one read; a block that comes back short is the end of
// the file, as a handle only ever reads a regular file. A read or close
// that the host fails ends the program with the run-time error exit
// (platform::kDiskReadError for a read, the DOS code for a close).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct DoorText {
  int16_t handle = -1;     // DOS handle; -1 when not open
  bool attached = false;   // the handle is the caller's (AttachDoorText)
  std::string name;        // as opened, for the run-time error's location
  uint8_t block[4096] = {};
  uint16_t position = 0;   // next byte of `block` to take
  uint16_t end = 0;        // valid bytes in `block`
  bool physicalEnd = false;  // a block read came back short: nothing follows it
};

// Opens `name` for reading with the DOS open mode `mode` (the current
// OpenMode when used as OpenRetrying's step). Returns 0, or the DOS code
// with the file left closed: platform::kPathNotFound for a name holding a
// NUL byte, which would end it early on its way to DOS.
uint16_t OpenDoorText(DoorText& f, std::string_view name, uint8_t mode);

// Reads through `handle`, a handle already open (a claim), from its
// position; the handle stays the caller's: CloseDoorText leaves it open.
void AttachDoorText(DoorText& f, int16_t handle, std::string_view name);

// True when no text is left: the physical end or a byte 26 is next.
bool DoorTextAtEnd(DoorText& f);

// Reads the next line without its end, keeping its first `maxLength`
// characters and skipping the rest; empty at the end of the text.
void ReadDoorLine(DoorText& f, std::string& line, std::size_t maxLength);

// Closes the file (nothing happens when it is not open).
void CloseDoorText(DoorText& f);
