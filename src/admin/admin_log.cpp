// Admin lines in the door's log, each in one write, never ending the
// program.
#include "admin/admin_log.h"

#include <cstdio>

#include "admin/admin_session.h"
#include "cmdlog/activity_log.h"
#include "fileio/dos_handles.h"
#include "fileio/open_retrying.h"
#include "fileio/share_mode.h"
#include "fileio/shared_text.h"
#include "platform/clock.h"
#include "platform/code_page.h"
#include "platform/dos_codes.h"
#include "platform/files.h"
#include "util/dos_error_text.h"
#include "util/strings.h"

namespace {

bool Logging = false;
std::string User;

std::string NowStamp() {
  const platform::DosDate date = platform::GetDate();
  const platform::DosTime time = platform::GetTime();
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", unsigned{date.year},
                unsigned{date.month}, unsigned{date.day}, unsigned{time.hour},
                unsigned{time.minute}, unsigned{time.second});
  return text;
}

// Opens the text file `name` read-write in compatibility mode, as the
// door's append does: another node appending is waited for as the door
// waits, and a missing file is made with create-new (a file another node
// made meanwhile is opened instead), given its directory's owner and
// group. 0 with `handle` open, or the DOS code.
uint16_t OpenForAppend(const std::string& name, int16_t& handle) {
  const std::string asciiz = ToAsciiz(name);
  return OpenRetrying(ShareReadWrite, RetryBounded, [&] {
    handle = HandleOpen(asciiz.c_str(), OpenMode);
    if (handle == -1 && LastDosError == platform::kFileNotFound) {
      const uint16_t made = platform::CreateNewSharedFile(name, handle);
      if (made != platform::kFileExists) return made;
      handle = HandleOpen(asciiz.c_str(), OpenMode);
    }
    return handle == -1 ? LastDosError : uint16_t{0};
  }, HeldByAnotherNode);
}

// Appends `bytes` to the text file `name` at its end-of-text mark in one
// write (the platform takes back a write the host takes only in part). 0
// when they are in the file, else the DOS code of the step that failed.
uint16_t AppendWhole(const std::string& name, std::string_view bytes) {
  if (!NameFitsAsciiz(name)) return platform::kPathNotFound;
  int16_t handle = -1;
  uint16_t rc = OpenForAppend(name, handle);
  if (rc != 0) return rc;
  rc = FindTextEnd(handle);
  if (rc == 0) rc = HandleWrite(handle, bytes.data(), static_cast<uint32_t>(bytes.size()));
  const uint16_t closed = HandleClose(handle);
  return rc != 0 ? rc : closed;
}

}  // namespace

void StartAdminLog(std::string_view path, std::string_view user) {
  Logging = !path.empty();
  LogPath = CutText(path, kLogPathMax);
  User = std::string(user);
}

bool AdminLogMayBeMade(int& code) {
  if (!Logging || LogOpens(LogPath) != platform::kFileNotFound) return true;
  return SharedFileMayBeMade(LogPath, code);
}

void LogAdminChange(std::string_view what) {
  if (!Logging) return;
  const std::string text = ".   Admin " + User + " " + NowStamp() + ": " + std::string(what);
  const uint16_t inLog = AppendWhole(LogPath, LogFileLine(text, true));
  if (inLog == 0) return;
  const std::string fallback(FallbackLog);
  const uint16_t inFallback = AppendWhole(fallback, LogFileLine(text, false));
  if (inFallback == 0) return;
  Refuse(0, "the change stands, but its log line is lost (" + LogPath + ": " +
                DosErrorText(inLog) + "; " + fallback + ": " + DosErrorText(inFallback) +
                "): " + platform::Cp437ToUtf8(text));
}
