// The whole write of a file the board reads.
#include "admin/whole_file.h"

#include <string>

#include "fileio/dos_handles.h"
#include "fileio/open_retrying.h"
#include "fileio/share_mode.h"
#include "platform/dos_codes.h"
#include "platform/files.h"

namespace {

// The working name's extension beside the file: not "$$$", which the
// door file's and the bank's working directories use, so that a bulletin
// named VORTAN.ANS never shares the bank's VORTAN.$$$ with a change of it.
constexpr std::string_view kWorkingExtension = "BU$";

// The file held for writing, made with create-new when it is missing
// (`made` then true). Another node's hold is waited for, as the door waits.
uint16_t HoldForWriting(std::string_view name, int16_t& held, bool& made) {
  made = false;
  const std::string asciiz = ToAsciiz(name);
  for (;;) {
    const uint16_t rc = OpenRetrying(ShareReadWrite, RetryBounded, [&] {
      held = HandleOpen(asciiz.c_str(), OpenMode);
      return held == -1 ? LastDosError : uint16_t{0};
    }, HeldByAnotherNode);
    if (rc != platform::kFileNotFound) return rc;
    const uint16_t created = platform::CreateNewSharedFile(name, held);
    if (created == 0) {
      made = true;
      return 0;
    }
    if (created != platform::kFileExists) return created;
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

// Holds the file, makes the new content beside it and renames it on;
// where that cannot be done, rewrites it in place when `inPlace`.
uint16_t Write(std::string_view name, std::string_view content, bool inPlace,
               std::string_view placeholder) {
  if (!NameFitsAsciiz(name)) return platform::kPathNotFound;
  int16_t held = -1;
  bool made = false;
  if (uint16_t rc = HoldForWriting(name, held, made)) return rc;
  uint16_t rc = 0;
  if (made && !placeholder.empty()) {
    rc = HandleWrite(held, placeholder.data(), static_cast<uint32_t>(placeholder.size()));
  }
  bool replaced = false;
  if (rc == 0) rc = platform::ReplaceHeldFile(held, kWorkingExtension, content, replaced);
  if (!replaced && rc == 0) rc = inPlace ? RewriteInPlace(held, content) : platform::kAccessDenied;
  const uint16_t closed = HandleClose(held);
  if (rc == 0) rc = closed;
  if (rc != 0 && made) platform::DeleteFile(name);
  return rc;
}

}  // namespace

uint16_t WriteWholeFile(std::string_view name, std::string_view content) {
  return Write(name, content, true, {});
}

uint16_t ReplaceWholeFile(std::string_view name, std::string_view content,
                          std::string_view placeholder) {
  return Write(name, content, false, placeholder);
}
