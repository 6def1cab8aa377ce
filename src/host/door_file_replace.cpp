// The all-or-nothing rewrite of the door information file.
#include "host/door_file_replace.h"

#include <cstdint>
#include <string>

#include "fileio/dos_handles.h"
#include "fileio/open_retrying.h"
#include "fileio/share_mode.h"
#include "platform/dos_codes.h"
#include "platform/files.h"
#include "platform/program_exit.h"

namespace {

// Ends the program with `code`, after the claim is given up.
[[noreturn]] void Fail(uint16_t code, const std::string& location, DoorFileClaim& door) {
  ReleaseDoorFile(door);
  platform::RuntimeErrorExit(code, location);
}

// Rewrites the file through the claim: from its start, cut after the end.
// A failed seek or write of the content gives its code, the file as it was
// (the platform undoes a write it could not finish); a failed cut ends the
// program, as the file then holds the new content over the old.
uint16_t RewriteInPlace(DoorFileClaim& door) {
  uint32_t position = 0;
  uint16_t rc = HandleSeek(door.claim, 0, 0, position);
  if (rc != 0) return rc;
  rc = HandleWrite(door.claim, door.content.data(), static_cast<uint32_t>(door.content.size()));
  if (rc != 0) return rc;
  door.touched = true;
  rc = HandleWrite(door.claim, door.content.data(), 0);
  if (rc != 0) Fail(platform::kDiskWriteError, "WriteFile " + door.path, door);
  return 0;
}

// Closes the claim once the file is replaced; a failed close ends the
// program.
void CloseClaim(DoorFileClaim& door) {
  const int16_t claim = door.claim;
  door.claim = -1;
  const uint16_t rc = HandleClose(claim);
  if (rc != 0) platform::RuntimeErrorExit(rc, "CloseFile " + door.path);
}

}  // namespace

uint16_t ClaimDoorFileByName(std::string_view name, DoorFileClaim& door) {
  door = DoorFileClaim{};
  door.path = std::string(name);
  return OpenHandleRetrying(door.path, ShareReadWrite, RetryBounded, door.claim);
}

uint16_t PrepareDoorFile(DoorFileClaim& door, std::string_view workName,
                         std::size_t longestDirectory) {
  const uint16_t rc = platform::PrepareHeldReplacement(
      door.claim, kWorkingExtension, workName, door.content, longestDirectory, door.replacement);
  door.inPlace = rc == 0 && !door.replacement.ready;
  return rc;
}

uint16_t CompleteDoorFile(DoorFileClaim& door) {
  uint16_t rc = 0;
  if (door.inPlace) {
    rc = RewriteInPlace(door);
    if (rc == 0) rc = platform::CommitFile(door.claim);
  } else {
    rc = platform::CompleteHeldReplacement(door.claim, door.replacement);
    door.touched = !door.replacement.ready;
  }
  if (!door.touched) return rc;
  CloseClaim(door);
  return rc;
}

void ReleaseDoorFile(DoorFileClaim& door) {
  platform::AbandonHeldReplacement(door.replacement);
  if (door.claim >= 0) HandleClose(door.claim);
  door.claim = -1;
}

uint16_t ReplaceClaimedDoorFile(DoorFileClaim& door) {
  bool replaced = false;
  uint16_t failure = platform::ReplaceHeldFile(door.claim, kWorkingExtension, door.content,
                                               replaced);
  if (!replaced && failure == 0) failure = RewriteInPlace(door);
  if (failure != 0 && !replaced) {
    ReleaseDoorFile(door);
    return failure;
  }
  CloseClaim(door);
  return failure;
}

uint16_t ReplaceDoorFile(std::string_view name, std::string_view content) {
  DoorFileClaim door;
  const uint16_t rc = ClaimDoorFileByName(name, door);
  if (rc != 0) platform::RuntimeErrorExit(rc, "CreateFile " + door.path);
  door.content = std::string(content);
  return ReplaceClaimedDoorFile(door);
}
