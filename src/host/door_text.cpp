// The file comes in blocks through the DOS handle services; lines are taken
// from the block byte by byte.
#include "host/door_text.h"

#include "fileio/dos_handles.h"
#include "platform/dos_codes.h"
#include "platform/program_exit.h"

namespace {

constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kEndOfFile = 26;

// Makes sure a byte is waiting in the block unless the file has ended.
bool ByteWaiting(DoorText& f) {
  // Bytes already in the block are served first, so the end flag and the handle matter only once
  // the block is used up.
  if (f.position < f.end) return true;
  // A handle of -1 reads as an empty text, so a failed open needs no check of its own here.
  if (f.physicalEnd || f.handle < 0) return false;
  uint32_t got = 0;
  uint16_t rc = HandleRead(f.handle, f.block, sizeof f.block, got);
  if (rc != 0) platform::RuntimeErrorExit(platform::kDiskReadError, "ReadFile " + f.name);
  f.position = 0;
  f.end = static_cast<uint16_t>(got);
  // A file of exactly 4096 bytes fills the block and leaves this flag false; the next call then
  // reads 0 bytes and returns false below.
  if (got < sizeof f.block) f.physicalEnd = true;
  return got != 0;
}

}  // namespace

uint16_t OpenDoorText(DoorText& f, std::string_view name, uint8_t mode) {
  f = DoorText{};
  f.name = std::string(name);
  // Checked after the name is stored but before any open: the handle is still -1, so CloseDoorText
  // has nothing to do.
  if (!NameFitsAsciiz(name)) return platform::kPathNotFound;
  f.handle = HandleOpen(ToAsciiz(name).c_str(), mode);
  return f.handle < 0 ? LastDosError : 0;
}

void AttachDoorText(DoorText& f, int16_t handle, std::string_view name) {
  f = DoorText{};
  f.name = std::string(name);
  f.handle = handle;
  f.attached = true;
}

bool DoorTextAtEnd(DoorText& f) {
  // ByteWaiting has to run first, as it may refill the block and move `position` back to 0. The
  // byte 26 is not taken, so later calls stop at it again.
  return !ByteWaiting(f) || f.block[f.position] == kEndOfFile;
}

void ReadDoorLine(DoorText& f, std::string& line, std::size_t maxLength) {
  line.clear();
  while (!DoorTextAtEnd(f)) {
    uint8_t byte = f.block[f.position++];
    if (byte == kCarriageReturn) {
      // The CR may be the block's last byte: taken at 4095, it leaves `position` at 4096, and
      // ByteWaiting loads the next block so that the LF is found at its start.
      if (ByteWaiting(f) && f.block[f.position] == kLineFeed) ++f.position;
      return;
    }
    if (line.size() < maxLength) line.push_back(static_cast<char>(byte));
  }
}

void CloseDoorText(DoorText& f) {
  if (f.handle < 0) return;
  if (f.attached) {
    f.handle = -1;
    return;
  }
  int16_t handle = f.handle;
  // Cleared before the close, so a second CloseDoorText returns at once whatever the close gives.
  f.handle = -1;
  uint16_t rc = HandleClose(handle);
  if (rc != 0) platform::RuntimeErrorExit(rc, "CloseFile " + f.name);
}
