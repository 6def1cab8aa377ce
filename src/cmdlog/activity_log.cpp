// The activity log: set-up and one line per open, write and close.
#include "cmdlog/activity_log.h"

#include "cmdlog/command_line.h"
#include "fileio/dos_handles.h"
#include "fileio/open_retrying.h"
#include "fileio/share_mode.h"
#include "fileio/shared_text.h"
#include "platform/program_exit.h"
#include "util/io_result.h"
#include "util/keyboard.h"
#include "util/local_screen.h"
#include "util/strings.h"
#include "util/visible_controls.h"

std::string LogPath;

namespace {

constexpr std::string_view kIndent = "        ";

// An open that refused a link another user planted in a shared directory.
void LogRefusedLink(std::string_view name) { LogLine(".   Link refused: " + std::string(name)); }

// Another node appending at this moment is waited for; a log that is
// read-only or otherwise refused is not.
uint16_t OpenLogForAppend(SharedText& f, std::string_view name) {
  AssignSharedText(f, name);
  return OpenRetrying(ShareReadWrite, RetryBounded, [&] {
    AppendText(f);
    return TakeIOResult();
  }, HeldByAnotherNode);
}

}  // namespace

void SetUpLog() {
  if (SwitchText("/LOG").empty() && !SwitchPresent("/nolog")) {
    ShowLocalLine();
    ShowLocalLine("/LOG= keyword is missing (or has embedded spaces) !");
    ShowLocalLine();
    ShowLocalLine("/LOG= must be used to specify the full drive:\\path\\log");
    ShowLocalLine("of the log file to be used! See the README.LOG file included...");
    ShowLocalLine();
    ShowLocalLine("For example: /LOG=C:\\SF\\CALLERS.TMP");
    ShowLocalLine();
    AlarmSound(450, 550, 75, 3, false);
    PauseUntilKey(32000);
    platform::EndProgram(0);
  }
  LogPath = CutText(SwitchText("/log"), kLogPathMax);
  SetRefusedLinkReport(LogRefusedLink);
}

uint16_t LogOpens(std::string_view name) {
  int16_t handle = -1;
  const uint16_t rc = OpenHandleRetrying(name, ShareReadWrite, RetryBounded, handle, HeldByAnotherNode);
  if (rc != 0) return rc;
  return HandleClose(handle);
}

void LogLine(std::string_view text) {
  if (SwitchPresent("/NOLOG")) return;
  SharedText f;
  const bool inLog = OpenLogForAppend(f, LogPath) == 0;
  if (!inLog) {
    const uint16_t rc = OpenLogForAppend(f, FallbackLog);
    if (rc != 0) platform::RuntimeErrorExit(rc, "LogLine " + std::string(FallbackLog));
  }
  WriteText(f, LogFileLine(text, inLog));
  CloseText(f);
}

std::string LogFileLine(std::string_view text, bool indented) {
  std::string line = indented ? std::string(kIndent) : std::string();
  line += VisibleControls(CutText(text, kMaxText));
  line += "\r\n";
  return line;
}
