// Admin lines in the door's log, in writes of whole lines, never ending
// the program.
#include "admin/admin_log.h"

#include <cstdio>
#include <vector>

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
#include "platform/tool.h"
#include "util/dos_error_text.h"
#include "util/strings.h"

namespace {

// The most bytes of lines one write takes: a change of many accounts is
// written in pieces of whole lines, each landing whole or not at all.
constexpr std::size_t kMostBytesAWrite = 65536;

// Stays false until StartAdminLog is given a path, so changes made before that are not logged.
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

// Appends lines [from, end) of `texts` to the text file `name` at its
// end-of-text mark, in the log's form (`indented` for the log, not the
// fallback), in writes of whole lines of at most kMostBytesAWrite bytes
// (the platform takes back a write the host takes only in part). Gives
// the index of the first line not in the file (`end` when all are), with
// `rc` the DOS code of the step that failed (0 when none did). A close
// that fails counts every line as not in the file.
std::size_t AppendLines(const std::string& name, const std::vector<std::string>& texts,
                        std::size_t from, bool indented, uint16_t& rc) {
  rc = NameFitsAsciiz(name) ? 0 : uint16_t{platform::kPathNotFound};
  int16_t handle = -1;
  if (rc == 0) rc = OpenForAppend(name, handle);
  if (rc != 0) return from;
  rc = FindTextEnd(handle);
  std::size_t done = from;
  while (rc == 0 && done < texts.size()) {
    std::string bytes;
    std::size_t next = done;
    while (next < texts.size()) {
      const std::string line = LogFileLine(texts[next], indented);
      if (!bytes.empty() && bytes.size() + line.size() > kMostBytesAWrite) break;
      bytes += line;
      ++next;
    }
    rc = HandleWrite(handle, bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (rc == 0) done = next;
  }
  const uint16_t closed = HandleClose(handle);
  if (closed != 0) {
    rc = closed;
    return from;
  }
  return done;
}

}  // namespace

void StartAdminLog(std::string_view path, std::string_view user) {
  Logging = !path.empty();
  // AdminMain refuses a longer path before it comes here, so the cut does not shorten a path from
  // the command line. A cut path would name another file.
  LogPath = CutText(path, kLogPathMax);
  User = std::string(user);
}

bool AdminLogMayBeMade(int& code) {
  if (!Logging || LogOpens(LogPath) != platform::kFileNotFound) return true;
  return SharedFileMayBeMade(LogPath, code);
}

void LogAdminChanges(const std::vector<std::string>& whats) {
  if (!Logging || whats.empty()) return;
  const std::string start = ".   Admin " + User + " " + NowStamp() + ": ";
  std::vector<std::string> texts;
  texts.reserve(whats.size());
  for (const std::string& what : whats) texts.push_back(start + what);
  uint16_t inLog = 0;
  const std::size_t logged = AppendLines(LogPath, texts, 0, true, inLog);
  if (logged == texts.size()) return;
  const std::string fallback(FallbackLog);
  uint16_t inFallback = 0;
  const std::size_t fell = AppendLines(fallback, texts, logged, false, inFallback);
  if (fell == texts.size()) return;
  const std::string why = "the change stands, but its log line is lost (" + LogPath + ": " +
                          DosErrorText(inLog) + "; " + fallback + ": " +
                          DosErrorText(inFallback) + "): ";
  std::string lost;
  for (std::size_t i = fell; i < texts.size(); ++i) {
    lost += "vortan-admin: " + why + platform::Cp437ToUtf8(texts[i]) + "\n";
  }
  platform::WriteStandardError(lost);
}

void LogAdminChange(std::string_view what) { LogAdminChanges({std::string(what)}); }
