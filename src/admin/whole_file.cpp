// The whole write of a file the board reads.
#include "admin/whole_file.h"

#include <string>

#include "fileio/dos_handles.h"
#include "fileio/open_retrying.h"
#include "fileio/share_mode.h"
#include "platform/dos_codes.h"
#include "platform/files.h"

namespace {

// The working file's extension beside the file.
constexpr std::string_view kWorkingExtension = "$$$";

// The file held for writing, made with create-new when it is missing
// (`made` then true). Another node's hold is waited for, as the door waits.
uint16_t HoldForWriting(const std::string& asciiz, int16_t& held, bool& made) {
  made = false;
  for (;;) {
    const uint16_t rc = OpenRetrying(ShareReadWrite, RetryBounded, [&] {
      held = HandleOpen(asciiz.c_str(), OpenMode);
      return held == -1 ? LastDosError : uint16_t{0};
    }, HeldByAnotherNode);
    if (rc != platform::kFileNotFound) return rc;
    held = HandleCreateNew(asciiz.c_str());
    if (held != -1) {
      made = true;
      return 0;
    }
    if (LastDosError != platform::kFileExists) return LastDosError;
    // Made by someone else meanwhile: open that one.
  }
}

// The content through the claim: from the start, cut after its end.
uint16_t RewriteInPlace(int16_t held, std::string_view content) {
  uint32_t position = 0;
  uint16_t rc = HandleSeek(held, 0, 0, position);
  if (rc == 0) rc = HandleWrite(held, content.data(), static_cast<uint32_t>(content.size()));
  if (rc == 0) rc = HandleWrite(held, content.data(), 0);
  return rc;
}

}  // namespace

uint16_t WriteWholeFile(std::string_view name, std::string_view content) {
  if (!NameFitsAsciiz(name)) return platform::kPathNotFound;
  const std::string asciiz = ToAsciiz(name);
  int16_t held = -1;
  bool made = false;
  if (uint16_t rc = HoldForWriting(asciiz, held, made)) return rc;
  bool replaced = false;
  uint16_t rc = platform::ReplaceHeldFile(held, kWorkingExtension, content, replaced);
  if (!replaced && rc == 0) rc = RewriteInPlace(held, content);
  const uint16_t closed = HandleClose(held);
  if (rc == 0) rc = closed;
  if (rc != 0 && made) platform::DeleteFile(name);
  return rc;
}
