// The door's usage text and the words that ask for it.
#include "door/door_usage.h"

// Sorts the words after the program's name into one of four requests and builds the usage text
// that answers one of them. The tests run from the loosest to the strictest: --check may have
// words after it, while the other special words must stand alone. Whatever matches none of them
// falls through to a call, so a mistyped word is handled as a board's switches. Neither function
// keeps state, so they may be called in any order.
DoorRequest DoorRequestOf(const std::vector<std::string_view>& words) {
  // This comes before the count of words: "--check /M=120" is two words, and the next test would
  // make it a call. front() needs the test for an empty list.
  if (!words.empty() && words.front() == "--check") return DoorRequest::kCheck;
  // An empty list leaves here too, so front() below has a word to read. "--help /M=60" is a call.
  if (words.size() != 1) return DoorRequest::kCall;
  // The match is exact, case included: "--HELP" is a call.
  if (words.front() == "--help" || words.front() == "-h") return DoorRequest::kHelp;
  if (words.front() == "--version") return DoorRequest::kVersion;
  return DoorRequest::kCall;
}

std::string DoorUsageText() {
  // The raw string opens with a line break, which leaves a blank line under the version line. Its
  // backslashes are literal, so C:\NODE1 needs no doubling.
  return std::string(kDoorVersionLine) + "\n" + R"(
Usage: vortan SWITCHES...          a board starts the door for a caller
       vortan --check SWITCHES...  checks a set-up without a call
       vortan --help | -h          this text
       vortan --version            the version line

The board writes its door information file (SFDOORS.DAT, 32 lines), then
starts the door while the caller is online, in the door's own directory
(which holds VORTAN.DAT, the accounts of every node's callers), and reads
line 16 of the door file back when the door has ended. For example:

  cd /srv/bbs/DOOR
  VORTAN_DRIVE_C=/srv/bbs VORTAN_COM1=fd:3,telnet \
    vortan '/DAT=C:\NODE1\SFDOORS.DAT' '/LOG=C:\DOOR\VORTAN.LOG' /M=120

--check, run in the door's directory with the environment and the switches
the board will give the door, does what a start does up to the greeting
without opening a line or changing a file, and says for each step OK or
what to do: exit status 0 when a call would work, 1 otherwise.

Switches: a name in any case, written with / or -; a value after : or =
ends at a blank, a - or a /, so quote a value that holds one
(/LOG="/var/log/vortan.log", and in a shell quote that word once more).
  /LOG=path      the activity log (a DOS path such as C:\DOOR\VORTAN.LOG,
                 or a host path in quotes); required unless /NOLOG
  /NOLOG         no activity log
  /DAT=path      the door file to read (else the newest of SFDOORS.DAT,
                 SFMAIN.DAT, SFMESS.DAT, SFFILE.DAT here)
  /M=minutes     the most a caller may keep in the bank (60)
  /F=hour /T=hour  no withdrawals from hour /F to hour /T (1 to 24)
  /NOLABELS      no status block on the local screen
  /cmdline=file  more switches, from the lines of a file
  /L             a local run; RK=YES first writes a door file here, from
                 /P=dir, /POS=text, /ANSI, /SYSOP, /FRONTEND, /DTELOCK
  /DOOR.SYS      reads no door file
  /DEBUG         what the door works with, on the local screen and in
                 the log

Environment:
  VORTAN_COM1 .. VORTAN_COM4  the line behind each port: fd:N (a descriptor
                 the board left open), fd:N,telnet, or a device path
  VORTAN_DRIVE_X the host directory that is drive X: (C: is the directory
                 the door starts in unless this says otherwise)
  VORTAN_CONSOLE the local screen: tty, transcript or none
  VORTAN_SYSLOG  every log line to the host's log too: a facility (local3),
                 a datagram socket (/path; /dev/log by default), or both
                 (local3,/path); see them with journalctl -t vortan
  SFPATH, RK     the board's directory and the door file of a local run
  PATH           where a /cmdline file without a directory is looked for
  DEBUG          any value: the record buffer's figures at each event read

See vortan(1); README.LOG (what /LOG wants) and the sysop's guide
(README.md) are in the package's docs, share/doc/vortan.
)";
}
