// The block level of shared text files: open by mode, fill, drain, close,
// and the append position at the end-of-text mark.
#include "fileio/share_mode.h"
#include "fileio/shared_text.h"

#include <string>

#include "fileio/dos_handles.h"
#include "platform/dos_codes.h"
#include "platform/program_exit.h"

namespace {

// OpenSharedText installs this as flushStep in every mode, so a flush succeeds and leaves the
// buffer as it is.
uint16_t NoStep(SharedText&) { return 0; }

[[noreturn]] void StepFailed(uint16_t code, std::string_view step, std::string_view name) {
  std::string location(step);
  location += ' ';
  location += name;
  platform::RuntimeErrorExit(code, location);
}

// Opens an existing file for appending and moves to its end-of-text mark.
int16_t OpenAtTextEnd(const SharedText& f, const char* name) {
  const int16_t handle = HandleOpen(name, OpenMode);
  // A failed seek ends the program, so a result of -1 means that the open itself failed and
  // LastDosError tells why.
  if (handle != -1) SeekTextEnd(handle, f.name);
  return handle;
}

int16_t OpenForAppend(const SharedText& f, const char* name) {
  // Appending needs both accesses: FindTextEnd reads the last block to look for the mark, and the
  // drain writes.
  SetShareMode(ShareReadWrite);
  int16_t handle = OpenAtTextEnd(f, name);
  if (handle != -1 || LastDosError != platform::kFileNotFound) return handle;
  // Create-new, so that a file another node made a moment ago is not
  // emptied; when it is there by now, it is appended to.
  handle = HandleCreateNew(name);
  if (handle == -1 && LastDosError == platform::kFileExists) handle = OpenAtTextEnd(f, name);
  return handle;
}

}  // namespace

// Only openStep is set here; the others wait for the open. The mode has to be changed from kClosed
// before then, or OpenSharedText returns kAccessCodeInvalid.
void AssignSharedText(SharedText& f, std::string_view name) {
  f.handle = -1;
  f.mode = TextMode::kClosed;
  f.bufferSize = kTextBufferSize;
  f.bufferPosition = 0;
  f.bufferEnd = 0;
  f.openStep = OpenSharedText;
  f.readWriteStep = nullptr;
  f.flushStep = nullptr;
  f.closeStep = nullptr;
  f.atEnd = false;
  f.name.assign(name);
}

uint16_t OpenSharedText(SharedText& f) {
  f.flushStep = NoStep;
  f.closeStep = CloseSharedText;
  const std::string name = ToAsciiz(f.name);
  const bool nameFits = NameFitsAsciiz(f.name);
  f.handle = -1;
  if (nameFits) {
    switch (f.mode) {
      case TextMode::kInput:
        SetShareMode(ShareReadDenyNone);
        f.handle = HandleOpen(name.c_str(), OpenMode);
        f.readWriteStep = FillSharedText;
        break;
      case TextMode::kOutput:
        f.handle = HandleCreate(name.c_str());
        f.readWriteStep = DrainSharedText;
        break;
      case TextMode::kAppend:
        f.handle = OpenForAppend(f, name.c_str());
        f.mode = TextMode::kOutput;
        f.readWriteStep = DrainSharedText;
        break;
      case TextMode::kClosed:
        LastDosError = platform::kAccessCodeInvalid;
        break;
    }
  } else {
    LastDosError = platform::kPathNotFound;
  }
  f.bufferPosition = 0;
  f.bufferEnd = 0;
  f.atEnd = false;
  // A handle still at -1 marks each failure, and the code is taken before anything else can change
  // LastDosError.
  const uint16_t result = f.handle == -1 ? LastDosError : 0;
  SetShareMode(ShareReadWrite);
  return result;
}

// The end of the file is not an error: it gives 0 bytes and leaves bufferEnd equal to
// bufferPosition.
uint16_t FillSharedText(SharedText& f) {
  uint32_t got = 0;
  const uint16_t rc = HandleRead(f.handle, f.buffer, f.bufferSize, got);
  if (rc != 0) StepFailed(platform::kDiskReadError, "FillSharedText", f.name);
  f.bufferEnd = static_cast<uint16_t>(got);
  f.bufferPosition = 0;
  return 0;
}

uint16_t DrainSharedText(SharedText& f) {
  // Nothing collected writes nothing: a write of 0 bytes would cut the file.
  if (f.bufferPosition > 0) {
    const uint16_t rc = HandleWrite(f.handle, f.buffer, f.bufferPosition);
    if (rc != 0) StepFailed(platform::kDiskWriteError, "DrainSharedText", f.name);
  }
  f.bufferPosition = 0;
  f.bufferEnd = 0;
  return 0;
}

// Writes nothing itself: resetting the position drops what is still collected, so DrainSharedText
// has to run first.
uint16_t CloseSharedText(SharedText& f) {
  const uint16_t rc = HandleClose(f.handle);
  f.handle = -1;
  f.bufferPosition = 0;
  f.bufferEnd = 0;
  SetShareMode(ShareReadWrite);
  if (rc != 0) StepFailed(rc, "CloseSharedText", f.name);
  return 0;
}

uint16_t FindTextEnd(int16_t handle) {
  uint32_t size = 0;
  uint32_t ignored = 0;
  uint16_t rc = HandleSeek(handle, 0, 2, size);
  // An empty file is already at its end after this seek, and size - 1 below would wrap around.
  if (rc != 0 || size == 0) return rc;
  // Rounds down to the start of the last block, which needs a power of two as buffer size. With
  // 128, a size of 300 gives 256; a size of 256 gives 128, a full block and not the empty one
  // after it. A mark in an earlier block is not looked for.
  uint32_t p = (size - 1) & ~uint32_t{kTextBufferSize - 1};
  rc = HandleSeek(handle, static_cast<int32_t>(p), 0, ignored);
  if (rc != 0) return rc;
  uint8_t block[kTextBufferSize];
  uint32_t n = 0;
  if (HandleRead(handle, block, kTextBufferSize, n) != 0) return platform::kDiskReadError;
  // Stops at the mark or after the last byte read: from 256, a mark at block[10] gives 266, and 44
  // bytes without one give 300, the end of the file.
  for (uint32_t i = 0; i < n && block[i] != kEndOfText; ++i) ++p;
  // The read moved the position past the block, so it is set again; the next write then replaces
  // the mark.
  return HandleSeek(handle, static_cast<int32_t>(p), 0, ignored);
}

void SeekTextEnd(int16_t handle, std::string_view name) {
  if (const uint16_t rc = FindTextEnd(handle)) StepFailed(rc, "SeekTextEnd", name);
}
