// The table of open handles, the extended error, and the reset of the
// file layer.
#include "platform/files/file_table.h"

#include <unistd.h>

#include <array>
#include <optional>

#include "platform/dos_codes.h"
#include "platform/files/commit.h"
#include "platform/files/dos_names.h"
#include "platform/files/file_faults.h"
#include "platform/files/held_directories.h"
#include "platform/files/open_turns.h"
#include "platform/files/share_locks.h"
#include "platform/internal.h"

namespace platform::internal {
namespace {

// Keeps the process-wide state of the file layer: fixed slots for open handles, and the last
// extended error and open refusal. Opens fill a slot through AddHandle, later calls reach it by
// number through FindHandle, and RemoveHandle empties it. Slots 0 to 4 stay empty, since those
// numbers are answered from StandardHandles. Nothing here takes a lock.
std::array<std::optional<OpenHandle>, kHandleLimit> Table;
uint16_t ExtendedCode = 0;
OpenRefusal Refusal = OpenRefusal::kNone;

OpenHandle StandardHandle(int16_t handle) {
  OpenHandle entry;
  entry.kind = handle <= 2 ? HandleKind::kCon : HandleKind::kNul;
  entry.canRead = handle == 0 || handle >= 3;
  entry.canWrite = handle != 0;
  return entry;
}

std::array<OpenHandle, kFirstFileHandle> StandardHandles = {
    StandardHandle(0), StandardHandle(1), StandardHandle(2), StandardHandle(3),
    StandardHandle(4)};

}  // namespace

bool TableFull() {
  for (int16_t h = kFirstFileHandle; h < kHandleLimit; ++h) {
    if (!Table[h]) return false;
  }
  return true;
}

// Gives the lowest free number, so a closed handle's number is soon used again. On -1 the entry is
// dropped but its descriptor stays open, for the caller to close.
int16_t AddHandle(OpenHandle entry) {
  for (int16_t h = kFirstFileHandle; h < kHandleLimit; ++h) {
    if (!Table[h]) {
      Table[h] = std::move(entry);
      return h;
    }
  }
  return -1;
}

bool IsStandardHandle(int16_t handle) { return handle >= 0 && handle < kFirstFileHandle; }

// The pointer goes straight into the slot, so it dangles once RemoveHandle or ResetFiles empties
// it; copy out what is needed first, as CloseFile does.
OpenHandle* FindHandle(int16_t handle) {
  if (IsStandardHandle(handle)) return &StandardHandles[handle];
  if (handle < kFirstFileHandle || handle >= kHandleLimit || !Table[handle]) return nullptr;
  return &*Table[handle];
}

void RemoveHandle(int16_t handle) {
  if (handle >= kFirstFileHandle && handle < kHandleLimit) Table[handle].reset();
}

bool SoleWriter(const OpenHandle& entry) {
  return entry.kind == HandleKind::kFile && (entry.markers & kMarkDenyWrite) != 0;
}

std::vector<OpenHandle*> HandlesOnFile(uint64_t device, uint64_t inode) {
  std::vector<OpenHandle*> found;
  for (auto& slot : Table) {
    // Inode numbers repeat across file systems, so the device must match too.
    if (slot && slot->kind == HandleKind::kFile && slot->device == device &&
        slot->inode == inode) {
      found.push_back(&*slot);
    }
  }
  return found;
}

// A later success does not clear the code; it stays until the next failure or ResetFiles.
uint16_t Failed(uint16_t code) {
  ExtendedCode = code;
  return code;
}

uint16_t SharingRefused(uint16_t code) {
  ExtendedCode = kSharingViolation;
  return code;
}

uint16_t LastExtendedError() { return ExtendedCode; }

void NoteOpenRefusal(OpenRefusal refusal) { Refusal = refusal; }
OpenRefusal NotedOpenRefusal() { return Refusal; }

void ResetFiles() {
  for (auto& slot : Table) {
    // Devices hold fd -1 and have nothing to close. The close comes before the reset, which drops
    // the descriptor's number.
    if (slot && slot->fd >= 0) close(slot->fd);
    slot.reset();
  }
  ExtendedCode = 0;
  Refusal = OpenRefusal::kNone;
  ForgetConsoleInput();
  ClearFileFaults();
  ForgetHeldReplacements();
  ForgetOpenTurns();
  ForgetHeldDirectories();
  ForgetFileSystems();
  CaptureStartDirectory();
  ForgetDriveDirectories();
}

}  // namespace platform::internal
