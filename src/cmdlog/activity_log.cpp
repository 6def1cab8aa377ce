// The activity log: set-up and one line per open, write and close.
#include "cmdlog/activity_log.h"

#include "cmdlog/command_line.h"
#include "fileio/dos_handles.h"
#include "fileio/open_retrying.h"
#include "fileio/share_mode.h"
#include "fileio/shared_text.h"
#include "platform/program_exit.h"
#include "platform/syslog.h"
#include "util/dos_error_text.h"
#include "util/host_path_text.h"
#include "util/io_result.h"
#include "util/keyboard.h"
#include "util/local_screen.h"
#include "util/strings.h"
#include "util/visible_controls.h"

// Sends each activity line to two places: the host's log when it is on, and a log file that is
// opened, appended to and closed again for that one line. LogLine feeds both, and /NOLOG stops
// only the file half. SetUpLog fills the path LogLine opens, and SetLogCaller fills in the node
// and name that head the host's messages.
std::string LogPath;

namespace {

constexpr std::string_view kIndent = "        ";
constexpr std::string_view kActionMark = ".   ";

// The beginning of every message to the host's log.
std::string HostLogCaller = "node ?, ?: ";

void SendToHostLog(platform::SyslogSeverity severity, std::string_view text) {
  if (!platform::SyslogOn()) return;
  // The host's log gets the text without the mark, the file keeps it: ".   Link refused: X" goes
  // out as "Link refused: X". Cutting comes after this, so neither the mark nor the caller prefix
  // counts towards kMaxText.
  if (text.starts_with(kActionMark)) text.remove_prefix(kActionMark.size());
  platform::SendSyslog(severity, VisibleControls(HostLogCaller + CutText(text, kMaxText)));
}

// The exit step that tells the host's log how the call ended.
void SendCallEnding() {
  const std::string how = platform::EndingNoted();
  const int code = platform::EndingCode();
  // A run-time error is reported as an error even if the exit code is 0.
  const bool failed = code != 0 || how.starts_with("run-time error");
  SendToHostLog(failed ? platform::SyslogSeverity::kError : platform::SyslogSeverity::kNotice,
                "call ended: " + (how.empty() ? std::string() : how + ", ") + "exit code " +
                    std::to_string(code));
}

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
  // Registered before the /LOG check, so the exit further down is reported to the host's log too.
  if (platform::StartSyslog().on) platform::AddExitStep(SendCallEnding);
  if (SwitchText("/LOG").empty() && !SwitchPresent("/nolog")) {
    platform::NoteEnding("no /LOG= and no /NOLOG");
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
  // The report goes through LogLine, so LogPath is set first.
  SetRefusedLinkReport(LogRefusedLink);
}

void LogOpenFailure(std::string_view name, uint16_t result) {
  if (!SwitchPresent("/DEBUG")) return;
  LogLine(".   " + std::string(name) + " (host path " + HostPathText(name) + "): " + DosErrorText(result));
}

// Opens and closes without writing, with the share mode and retry rule LogLine's own opens use.
// Returns 0, or the error of the open or the close.
uint16_t LogOpens(std::string_view name) {
  int16_t handle = -1;
  const uint16_t rc = OpenHandleRetrying(name, ShareReadWrite, RetryBounded, handle, HeldByAnotherNode);
  if (rc != 0) return rc;
  return HandleClose(handle);
}

void SetLogCaller(int node, std::string_view name) {
  HostLogCaller = "node " + std::to_string(node) + ", " + std::string(name) + ": ";
}

void LogLine(std::string_view text) {
  // Comes before the file work, which can return early or end the program.
  SendToHostLog(platform::SyslogSeverity::kInfo, text);
  if (SwitchPresent("/NOLOG")) return;
  SharedText f;
  const bool inLog = OpenLogForAppend(f, LogPath) == 0;
  if (!inLog) {
    // The fallback gets the line without indent; if it cannot be opened either, the program ends.
    const uint16_t rc = OpenLogForAppend(f, FallbackLog);
    if (rc != 0) platform::RuntimeErrorExit(rc, "LogLine " + std::string(FallbackLog));
  }
  WriteText(f, LogFileLine(text, inLog));
  CloseText(f);
}

std::string LogFileLine(std::string_view text, bool indented) {
  std::string line = indented ? std::string(kIndent) : std::string();
  line += VisibleControls(CutText(text, kMaxText));
  // Added after VisibleControls, which must not see the real line end.
  line += "\r\n";
  return line;
}
