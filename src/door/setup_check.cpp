// The check's order is the door's: the command line and its file, the
// switches, the log, the door file, the board's files and the port, then
// what a move opens.
#include "door/setup_check.h"

#include <string>
#include <vector>

#include "cmdlog/activity_log.h"
#include "cmdlog/command_line.h"
#include "door/check_access.h"
#include "door/check_board.h"
#include "door/check_files.h"
#include "door/check_report.h"
#include "door/check_switches.h"
#include "host/host_directory.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/syslog.h"
#include "platform/tool.h"
#include "util/strings.h"

namespace {

constexpr std::size_t kCommandTailMax = 127;  // what DOS passes a program

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Names the directory and the identity that the results hold for. With groupShared set, the later
// file checks cover the group as well, and the second line tells the reader so.
void ReportWhere(const CheckWho& who) {
  const std::string here = platform::CurrentDirectory();
  ReportLine("vortan --check: a start of the door in " + NamedOnHost(here) + " as user " +
             platform::UserNameOf(who.self.user) + " (group " +
             platform::GroupNameOf(who.self.group) + ", umask " + ModeText(who.self.umask) + ")");
  if (who.groupShared) {
    ReportLine("The door's directory is group-writable: the files are checked for the group " +
               platform::GroupNameOf(who.group) + " too, whose other users may run other nodes.");
  }
}

// Gives the length beside the text, so that it can be held against the limits of the tail and of
// the whole line.
void ReportCommandLine(std::string_view when) {
  ReportDetail(std::string(when) + " (" + std::to_string(CommandLine.size()) + " characters): " +
               Quoted(CommandLine));
}

// The command tail and the /cmdline file, as InitCommandLine builds them.
void CheckCommandLine() {
  // Fills the global CommandLine, which the switch and log checks read afterwards, so this has to
  // run before them.
  CommandLine = CutText(platform::CommandTail(), kCommandLineMax);
  ReportOk("command line as the board gives it");
  ReportCommandLine("the command tail");
  // A tail of exactly 127 characters looks the same as one that was cut there, so the note is
  // given at the limit and not only above it.
  if (CommandLine.size() >= kCommandTailMax) {
    ReportNote("command tail: 127 characters, the most DOS passes; what the board gave beyond them "
               "is lost: put the rest in a /cmdline file");
  }
  // Without a /cmdline value there is no file to add, and the tail already reported is the whole
  // command line.
  if (SwitchText("/cmdline").empty()) return;
  const CommandFileLoad load = AppendCommandFile();
  if (load.openResult != 0) {
    ReportFail("command file " + Quoted(load.typedName) + ": not found here or along PATH (" +
               NamedOnHost(load.name) + "): the door shows \"Unable to find " + load.typedName +
               " anywhere in your PATH\", waits for Enter and goes on without it");
    // Not the end of the check: the door goes on without the file, so the later steps judge the
    // switches of the tail alone.
    return;
  }
  ReportOk("command file " + NamedOnHost(load.name) + ": " + std::to_string(load.linesAdded) +
           (load.linesAdded == 1 ? " line" : " lines") + " added");
  // load.total is compared here and not CommandLine.size(), since it can exceed kCommandLineMax
  // and so shows that something was lost.
  if (load.total > static_cast<int64_t>(kCommandLineMax)) {
    ReportFail("command line: the file makes it " + std::to_string(load.total) +
               " characters, and the door takes the first 255 and loses the rest (with a "
               "warning and 5 seconds' wait): move switches to the front, or shorten them");
  }
  ReportCommandLine("the command line the door works with");
}

// first and last count from 1 and both belong to the switch: with first 5 and last 8 this takes 4
// characters from offset 4.
std::string TypedSwitch(const TakenSwitch& taken) {
  return CommandLine.substr(taken.first - 1, taken.last - taken.first + 1);
}

// Gives nullptr when the switch was not taken. The pointer leads into the caller's vector, so it
// holds only while that vector lives unchanged.
const TakenSwitch* Taken(const std::vector<TakenSwitch>& taken, std::string_view name) {
  for (const TakenSwitch& one : taken) {
    if (one.name == name) return &one;
  }
  return nullptr;
}

// The hour of /F or /T as the hours window takes it: 1 to 24, else 0.
int HourOf(const TakenSwitch* hour) {
  // A missing switch and an hour out of range both become 0, so CheckHours can refuse either with
  // one test.
  if (hour == nullptr || hour->number < 1 || hour->number > 24) return 0;
  return hour->number;
}

// Judges /F and /T as a pair, which is why ReportSwitch passes over them. With neither given there
// is no window and nothing to report; one alone fails, because the other's hour is then 0.
void CheckHours(const std::vector<TakenSwitch>& taken) {
  const TakenSwitch* from = Taken(taken, "/F");
  const TakenSwitch* to = Taken(taken, "/T");
  if (from == nullptr && to == nullptr) return;
  const int f = HourOf(from), t = HourOf(to);
  std::string typed = from ? TypedSwitch(*from) : "";
  // The blank goes in only when /F was typed too, so a lone /T is shown without a leading one.
  if (to != nullptr) typed += (typed.empty() ? "" : " ") + TypedSwitch(*to);
  if (f == 0 || t == 0) {
    ReportFail(typed + ": the door needs both /F and /T, each 1 to 24: as it stands every menu "
               "shows \"AN ERROR OCCURRED IN THE PARM LIST\" and no hour is barred");
    return;
  }
  // Pads by the hour before 1 is taken off: 10 gives "09", 11 gives "10". The window's end runs to
  // minute 59, so hours 9 and 17 read as 08:00 to 16:59.
  const auto clock = [](int hour) { return std::string(hour <= 10 ? "0" : "") + std::to_string(hour - 1); };
  ReportOk(typed + ": no withdrawals from " + clock(f) + ":00 to " + clock(t) +
           ":59 (hour n is the clock hour n - 1)");
}

// What each switch the door took does.
void ReportSwitch(const TakenSwitch& one, bool localRun) {
  // One line at most for each switch, by the first branch that fits. The test for an empty text
  // value has to stay ahead of the /LOG, /DAT and /cmdline branch, which would otherwise present
  // an empty value as a usable one.
  const std::string typed = TypedSwitch(one);
  const std::string_view name = one.name;
  if (name == "/F" || name == "/T") return;  // CheckHours
  if (name == "/M") {
    // The same rule as in ApplySwitches: only a number above 0 replaces the default.
    if (one.numberValid && one.number > 0) {
      ReportOk(typed + ": a caller may keep up to " + NumberText(one.number) + " minutes in the bank");
    } else {
      ReportNote(typed + ": no number above 0, so a caller may keep up to 60 minutes");
    }
  } else if (name == "/POS" || name == "/P" || name == "/ANSI" || name == "/SYSOP" ||
             name == "/FRONTEND" || name == "/DTELOCK") {
    if (localRun) {
      ReportOk(typed + ": for the door file of the local run");
    } else {
      ReportNote(typed + ": used only by a local run (RK=YES with /L), which this is not");
    }
  } else if (name == "/L") {
    ReportNote(typed + ": after the board's files are checked, the door changes the door file, "
               "and reads SFEVENTS.DAT, in its current directory");
  } else if (name == "/NOLABELS") {
    ReportOk(typed + ": no status block on the local screen");
  } else if (name == "/DEBUG") {
    ReportOk(typed + ": what the door works with, on the local screen and in the log");
  } else if (name == "/DOOR.SYS") {
    ReportOk(typed + ": no door file is read");
  } else if (name == "/NOLOG") {
    ReportOk(typed + ": no activity log");
  } else if (one.kind == SwitchKind::kText && one.text.empty()) {
    ReportNote(typed + ": an empty value (a blank, \"-\" or \"/\" right after it ends it)");
  } else if (name == "/LOG" || name == "/DAT" || name == "/cmdline") {
    // The value as the door takes it, where quotes make it differ from
    // what was typed.
    const std::string asTaken =
        typed.substr(name.size() + 1) == one.text ? "" : " = " + Quoted(one.text);
    const char* what = name == "/LOG" ? ": the activity log" : name == "/DAT" ? ": the door file to read" : ": the command file";
    ReportOk(typed + asTaken + what);
  }
}

// The known switch that an ignored word repeats ("/LOG" for a second
// /LOG=X), or "".
std::string_view RepeatedSwitch(std::string_view word) {
  // Both sides are upper-cased, so "-log:x" is found as a repeat of /LOG.
  const std::string upper = UpperText(word);
  for (const KnownSwitch& known : KnownSwitches()) {
    const std::string name = UpperText(known.name);
    // The comparison starts at the second character, because a word may begin with "-" where the
    // known name has "/"; the next line tests that first character. The length test comes first,
    // so an empty or short word is never read past its end.
    if (upper.size() < name.size() || upper.compare(1, name.size() - 1, name, 1) != 0) continue;
    if (upper[0] != '/' && upper[0] != '-') continue;
    // A word that ends with the name counts as if a blank followed.
    const char next = upper.size() > name.size() ? upper[name.size()] : ' ';
    // What follows decides whether the name is complete: "/LOG:X" repeats /LOG, while "/LOGS=X"
    // does not, since "S" ends no name. A switch without a value may be followed by "/" but not by
    // ":" or "=".
    if (known.kind == SwitchKind::kPresence ? next == ' ' || next == '/'
                                            : next == ':' || next == '=' || next == ' ') {
      return known.name;
    }
  }
  return {};
}

void CheckSwitches() {
  const std::vector<TakenSwitch> taken = TakenSwitches();
  // Both conditions are needed: /L without RK=YES is an ordinary call, and the local run's
  // switches are then reported as unused.
  const bool localRun = EnvValue("RK") == "YES" && SwitchPresent("/L");
  for (const TakenSwitch& one : taken) ReportSwitch(one, localRun);
  CheckHours(taken);
  // Whatever no taken switch covers is explained as either a repeat or an unknown word, so that
  // nothing typed is dropped silently.
  for (const std::string& word : IgnoredWords(taken)) {
    const std::string_view again = RepeatedSwitch(word);
    if (!again.empty()) {
      ReportNote(Quoted(word) + ": ignored: " + std::string(again) +
                 " is given before it, and the first one counts");
    } else {
      ReportNote(Quoted(word) + ": ignored: no switch the door reads (a misspelt switch, or part "
                 "of a value that a blank, \"-\" or \"/\" cut short: quote such a value)");
    }
  }
}

// The log as SetUpLog takes it and as LogLine opens it.
void CheckLog(const CheckWho& who) {
  // /NOLOG wins over /LOG, so no log file is tried at all, and a /LOG beside it only earns a note.
  if (SwitchPresent("/nolog")) {
    if (!SwitchText("/LOG").empty()) ReportNote("/LOG is not used: /NOLOG turns the log off");
    return;
  }
  // Cut to the limit before the check, so that the file tried is the one the shortened path names.
  const std::string path = CutText(SwitchText("/log"), kLogPathMax);
  if (path.empty()) {
    ReportFail("activity log: no /LOG= with a value and no /NOLOG: the door shows \"/LOG= keyword "
               "is missing (or has embedded spaces) !\" and ends");
    ReportDetail("/LOG= wants a DOS path that a VORTAN_DRIVE_X maps (/LOG=C:\\DOOR\\VORTAN.LOG) "
                 "or a host path in quotes (/LOG=\"/var/log/vortan.log\"; in a shell, quote that "
                 "word once more), since a \"/\" ends a switch's value: see README.LOG");
    return;
  }
  // One opener for both files, so the fallback is judged just as the first log is.
  const auto opens = [](std::string_view name) { return LogOpens(name); };
  // The fallback matters only once the named log has failed; where that one opens, the check ends
  // here.
  if (CheckFileOpens("activity log", path, opens, "the door makes it with its first line", who)) {
    return;
  }
  ReportDetail("the door then writes its lines to " + std::string(FallbackLog) + " instead:");
  if (!CheckFileOpens("fallback log", FallbackLog, opens, "the door makes it with its first line",
                      who)) {
    ReportDetail("and every line the door logs then ends it with \"Runtime error\"");
  }
}

// Where the door's lines go in the host's log, as StartSyslog reads
// VORTAN_SYSLOG; nothing is sent.
void CheckHostLog() {
  const std::string value = platform::GetEnv("VORTAN_SYSLOG");
  const platform::SyslogSetting setting = platform::ParseSyslogSetting(value);
  if (!setting.on) return;
  const std::string where = "host log (VORTAN_SYSLOG=" + value + ")";
  // An unknown facility does not end the check, as messages are still sent under another one; the
  // socket is looked at either way.
  if (!setting.facilityKnown) {
    ReportNote(where + ": no such facility, so the door uses user: name one of kern, user, mail, "
               "daemon, auth, syslog, lpr, news, uucp, cron, authpriv, ftp, local0 to local7");
  }
  platform::HostAccess socket;
  // A failed query counts as "not there", just as a missing path does; a path that exists but is
  // something else gets its own wording below.
  const bool there = platform::QueryHostAccess(setting.socket, socket) == 0 && socket.exists;
  if (!there || !socket.socket) {
    ReportNote(where + ": " + setting.socket + (there ? " is no socket" : " is not there") +
               ": the door's messages are lost until it is");
    return;
  }
  ReportOk(where + ": every line and the call's end go to " + setting.socket +
           " as syslog's messages with the ident vortan (journalctl -t vortan shows them)");
}

}  // namespace

// The order matters: CheckCommandLine builds the line that the switch and log checks read, and
// CheckDoorFile fills info for the board and port checks. A failed step does not stop the later
// ones, so one run shows as many problems as it can; the result is what EndCheckReport returns.
int CheckSetUp() {
  StartCheckReport();
  const CheckWho who = WhoChecks();
  ReportWhere(who);
  CheckCommandLine();
  CheckSwitches();
  CheckLog(who);
  CheckHostLog();
  DoorInfoRecord info;
  const bool boardKnown = CheckDoorFile(info);
  // Without a door file, info holds nothing to check the board or the port by, so both are
  // skipped.
  if (boardKnown) {
    CheckBoardFiles(info);
    CheckCallerPort(info);
  }
  // Runs even then, and is told through boardKnown whether info can be relied on.
  CheckMoveFiles(info, boardKnown, who);
  return EndCheckReport();
}
