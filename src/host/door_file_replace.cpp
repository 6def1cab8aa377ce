// The all-or-nothing rewrite of the door information file.
#include "host/door_file_replace.h"

#include <cstdint>
#include <string>

#include "fileio/share_mode.h"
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

// Ends the program with `code`, after the working file (if any) is closed
// and removed and the claim given up.
[[noreturn]] void Fail(uint16_t code, const std::string& location, int16_t claim,
                       int16_t working, const std::string& workingPath) {
  if (working >= 0) HandleClose(working);
  if (!workingPath.empty()) platform::DeleteFile(workingPath);
  if (claim >= 0) HandleClose(claim);
  platform::RuntimeErrorExit(code, location);
}

// Writes the new file under the working name and renames it onto
// `target`. False, with nothing left behind, when the directory cannot
// take the working file or the rename is refused.
bool ReplaceByRename(int16_t claim, const std::string& target, const std::string& working,
                     std::string_view content) {
  platform::DeleteFile(working);
  int16_t handle = HandleCreateNew(ToAsciiz(working).c_str());
  if (handle < 0) return false;
  uint16_t rc = HandleWrite(handle, content.data(), static_cast<uint32_t>(content.size()));
  if (rc != 0) Fail(101, "WriteFile " + working, claim, handle, working);
  rc = HandleClose(handle);
  if (rc != 0) Fail(rc, "CloseFile " + working, claim, -1, working);
  platform::CopyModeAndGroup(target, working);
  if (platform::RenameFile(working, target) != 0) {
    platform::DeleteFile(working);
    return false;
  }
  return true;
}

// Rewrites the file through the claim: from its start, cut after the end.
void RewriteInPlace(int16_t claim, const std::string& target, std::string_view content) {
  uint32_t position = 0;
  uint16_t rc = HandleSeek(claim, 0, 0, position);
  if (rc != 0) Fail(rc, "SeekFile " + target, claim, -1, {});
  rc = HandleWrite(claim, content.data(), static_cast<uint32_t>(content.size()));
  if (rc == 0) rc = HandleWrite(claim, content.data(), 0);
  if (rc != 0) Fail(101, "WriteFile " + target, claim, -1, {});
}

}  // namespace

void ReplaceDoorFile(std::string_view name, std::string_view content) {
  std::string path(name);
  int16_t claim = -1;
  uint16_t rc = OpenHandleRetrying(path, ShareReadWrite, RetryBounded, claim);
  if (rc != 0) platform::RuntimeErrorExit(rc, "CreateFile " + path);

  std::string target = NameOnDisk(path);
  bool replaced = !platform::IsSymbolicLink(target) &&
                  ReplaceByRename(claim, target, WorkingName(target), content);
  if (!replaced) RewriteInPlace(claim, target, content);

  rc = HandleClose(claim);
  if (rc != 0) platform::RuntimeErrorExit(rc, "CloseFile " + target);
}
