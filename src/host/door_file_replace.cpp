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

// Where the last component of a DOS name begins: after its last "\",
// "/" or drive colon.
std::size_t LastComponent(const std::string& path) {
  std::size_t separator = path.find_last_of("\\/:");
  return separator == std::string::npos ? 0 : separator + 1;
}

// `path` with its last component as the directory holds it (its own
// case), or `path` when it cannot be found.
std::string NameOnDisk(const std::string& path) {
  platform::FoundFile found;
  if (platform::FindFirst(path, found) != 0) return path;
  return path.substr(0, LastComponent(path)) + found.name;
}

// The door's own working name beside `path`: the extension of its last
// component becomes "$$$". None of the board's door-file names ends so.
std::string WorkingName(const std::string& path) {
  std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < LastComponent(path)) return path + ".$$$";
  return path.substr(0, dot) + ".$$$";
}

// Ends the program with `code`, after the claim is given up.
[[noreturn]] void Fail(uint16_t code, const std::string& location, int16_t claim) {
  HandleClose(claim);
  platform::RuntimeErrorExit(code, location);
}

// What became of the rewrite by rename.
struct RenameResult {
  bool replaced = false;  // the new file is in place
  uint16_t failure = 0;   // the working file's write or close code; 0 when none
};

// Writes the new file under the working name and renames it onto
// `target`. Not replaced, with nothing left behind, when the directory
// cannot take the working file or the rename is refused; a failed write or
// close of the working file gives its code, the working file removed.
RenameResult ReplaceByRename(const std::string& target, const std::string& working,
                             std::string_view content) {
  RenameResult result;
  platform::DeleteFile(working);
  int16_t handle = HandleCreateNew(ToAsciiz(working).c_str());
  if (handle < 0) return result;
  uint16_t rc = HandleWrite(handle, content.data(), static_cast<uint32_t>(content.size()));
  if (rc != 0) {
    HandleClose(handle);
    platform::DeleteFile(working);
    result.failure = rc;
    return result;
  }
  rc = HandleClose(handle);
  if (rc != 0) {
    platform::DeleteFile(working);
    result.failure = rc;
    return result;
  }
  platform::CopyModeAndGroup(target, working);
  if (platform::RenameFile(working, target) != 0) {
    platform::DeleteFile(working);
    return result;
  }
  result.replaced = true;
  return result;
}

// Rewrites the file through the claim: from its start, cut after the end.
// A failed seek or write of the content gives its code, the file as it was
// (the platform undoes a write it could not finish); a failed cut ends the
// program, as the file then holds the new content over the old.
uint16_t RewriteInPlace(int16_t claim, const std::string& target, std::string_view content) {
  uint32_t position = 0;
  uint16_t rc = HandleSeek(claim, 0, 0, position);
  if (rc != 0) return rc;
  rc = HandleWrite(claim, content.data(), static_cast<uint32_t>(content.size()));
  if (rc != 0) return rc;
  rc = HandleWrite(claim, content.data(), 0);
  if (rc != 0) Fail(platform::kDiskWriteError, "WriteFile " + target, claim);
  return 0;
}

}  // namespace

uint16_t ReplaceDoorFile(std::string_view name, std::string_view content) {
  std::string path(name);
  int16_t claim = -1;
  uint16_t rc = OpenHandleRetrying(path, ShareReadWrite, RetryBounded, claim);
  if (rc != 0) platform::RuntimeErrorExit(rc, "CreateFile " + path);

  std::string target = NameOnDisk(path);
  RenameResult renamed;
  if (!platform::IsSymbolicLink(target)) {
    renamed = ReplaceByRename(target, WorkingName(target), content);
  }
  uint16_t failure = renamed.failure;
  if (!renamed.replaced && failure == 0) failure = RewriteInPlace(claim, target, content);
  if (failure != 0) {
    HandleClose(claim);
    return failure;
  }

  rc = HandleClose(claim);
  if (rc != 0) platform::RuntimeErrorExit(rc, "CloseFile " + target);
  return 0;
}
