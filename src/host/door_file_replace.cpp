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

// The extension of the door's own working file beside the door file. None
// of the board's door-file names ends so.
constexpr std::string_view kWorkingExtension = "$$$";

// Ends the program with `code`, after the claim is given up.
[[noreturn]] void Fail(uint16_t code, const std::string& location, int16_t claim) {
  HandleClose(claim);
  platform::RuntimeErrorExit(code, location);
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

  bool replaced = false;
  uint16_t failure = platform::ReplaceHeldFile(claim, kWorkingExtension, content, replaced);
  if (!replaced && failure == 0) failure = RewriteInPlace(claim, path, content);
  if (failure != 0) {
    HandleClose(claim);
    return failure;
  }

  rc = HandleClose(claim);
  if (rc != 0) platform::RuntimeErrorExit(rc, "CloseFile " + path);
  return 0;
}
