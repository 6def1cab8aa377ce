// vortan --check on a board laid out as vortan-board lays one out, as it
// stands and with one thing broken at a time: its exit status, the line
// that tells the sysop what is wrong, and that it changed no file.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "board/board_layout.h"
#include "board/door_run.h"
#include "boardfiles/door_file.h"
#include "boardfiles/host_files.h"
#include "door_session.h"
#include "e2e_programs.h"
#include "program_run.h"
#include "support/log_socket.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Every file and directory under `root` with what the check must leave as
// it was: its bytes, mode, owner and group.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  // Keyed by path, so that comparing two snapshots also finds a file that was added or removed,
  // not just one that was altered.
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    // lstat describes a symbolic link itself, not what it points to.
    struct stat st {};
    lstat(entry.path().c_str(), &st);
    std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + ":" +
                       std::to_string(st.st_gid);
    if (entry.is_regular_file()) what += " " + boardfiles::ReadHostFile(entry.path().string());
    files[entry.path().string()] = what;
  }
  return files;
}

// Writes node 1's door file for a known caller. `change` alters the values before they become
// lines; `badLine`, counted from 1, then spoils one finished line, so 15 replaces lines[14] and 0
// leaves them all alone. The ASSERT in it needs a function that returns void.
void WriteDoorFile(const std::string& root, const std::function<void(boardfiles::CallerValues&)>& change,
                   int badLine = 0) {
  boardfiles::CallerValues caller;
  caller.userName = "JOHN SMITH";
  caller.securityLevel = 10;
  caller.baudRate = 38400;
  caller.comPort = 1;
  caller.maxBaud = 38400;
  caller.hostPath = board::DosNodeDirectory(1);
  if (change) change(caller);
  std::vector<std::string> lines = boardfiles::DoorFileLines(caller);
  if (badLine > 0) lines[badLine - 1] = "abc";
  ASSERT_TRUE(boardfiles::WriteHostFile(board::NodeDoorFile(root, 1), boardfiles::DoorFileText(lines)));
}

// A board after its first call: the node's door file, the accounts and the log.
void AfterACall(const std::string& root) {
  // Neither a change nor a bad line: the door file the check is expected to read without
  // complaint.
  WriteDoorFile(root, nullptr);
  ASSERT_TRUE(boardfiles::WriteHostFile(board::AccountFile(root), ""));
  ASSERT_TRUE(boardfiles::WriteHostFile(board::DoorLogFile(root), "        JOHN SMITH began VORTAN\r\n"));
}

// One row of the table: how to alter a fresh board, how to call the check, and what it must
// answer. `prepare` may be null, which leaves the board as MakeBoard laid it out.
struct CheckCase {
  std::string name;
  std::function<void(const std::string& root)> prepare;  // breaks the board, or not
  std::vector<std::string> words;  // after --check; "ROOT" is the board's host path
  int exitCode;
  std::vector<std::string> lines;  // the starts of lines of the report; "..." and a part of one
  std::vector<std::pair<std::string, std::string>> environment = {};
  bool asNobody = false;
};

// The test body points VORTAN_DRIVE_C at the board's root, so C:\DOOR\VORTAN.CMD is
// ROOT/DOOR/VORTAN.CMD on the host; the expected lines show both names.
const std::vector<std::string> kBoardWords = {"/DAT=C:\\NODE1\\SFDOORS.DAT", "/cmdline=C:\\DOOR\\VORTAN.CMD"};

// Adds to a copy, so kBoardWords stays as it is for the other rows. The rows about the hours use
// it: /F=23 with /T=2 must be reported as 22:00 to 01:59, from the start of the day's 23rd hour to
// the end of its 2nd.
std::vector<std::string> BoardWordsAnd(std::vector<std::string> more) {
  std::vector<std::string> words = kBoardWords;
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

// The rows keep the word ROOT in their texts because the board, and so its path, exists only once
// a test's SetUp has run. A row with exit status 0 may expect NOTE lines but no FAIL; each FAIL
// expected here goes with status 1. A new row needs a name of its own, in letters, digits or
// underscores, since it becomes part of the test's name.
const std::vector<CheckCase>& Cases() {
  static const std::vector<CheckCase> cases = {
      {"NoCallYet", nullptr, kBoardWords, 0,
       {"OK    command file C:\\DOOR\\VORTAN.CMD (ROOT/DOOR/VORTAN.CMD): 1 line added",
        "OK    /LOG=C:\\DOOR\\VORTAN.LOG: the activity log",
        "OK    activity log C:\\DOOR\\VORTAN.LOG (ROOT/DOOR/VORTAN.LOG): not there yet",
        "NOTE  door file C:\\NODE1\\SFDOORS.DAT (ROOT/NODE1/SFDOORS.DAT): not there yet",
        "OK    account file VORTAN.DAT (ROOT/DOOR/VORTAN.DAT): not there yet",
        "A call would work."}},
      {"AfterACall", AfterACall, kBoardWords, 0,
       {"OK    activity log C:\\DOOR\\VORTAN.LOG (ROOT/DOOR/VORTAN.LOG): opens as the door opens it",
        "OK    door file C:\\NODE1\\SFDOORS.DAT (ROOT/NODE1/SFDOORS.DAT): read",
        "      line 2, the caller: \"JOHN SMITH\"; line 11, level 10;",
        "OK    node file C:\\NODE1\\SFNODE.DAT (ROOT/NODE1/SFNODE.DAT): read; its first record names "
        "the system directory \"C:\\SF\\\"",
        "OK    system file C:\\SF\\SFSYSTEM.DAT (ROOT/SF/SFSYSTEM.DAT): read",
        "OK    caller's port: COM1 at 38400 bits per second, on fd:3,telnet (VORTAN_COM1)",
        "OK    account file VORTAN.DAT (ROOT/DOOR/VORTAN.DAT): opens as the door opens it",
        "OK    node's move record VORTAN.001 (ROOT/DOOR/VORTAN.001): not there yet; the door makes "
        "it at the node's first move, and this user may make it",
        "OK    board's door file C:\\NODE1\\SFDOORS.DAT (ROOT/NODE1/SFDOORS.DAT): line 16 can be rewritten",
        "OK    event file C:\\NODE1\\SFEVENTS.DAT (ROOT/NODE1/SFEVENTS.DAT): opens as a withdrawal opens it",
        "A call would work."},
       {{"VORTAN_COM1", "fd:3,telnet"}}},
      {"TheNewestDoorFileHereWithoutDat",
       [](const std::string& root) {
         AfterACall(root);
         // The check runs in the DOOR directory, so this copy is the one door file it finds there;
         // the original in the node's directory is not among the names it looks for without /DAT.
         fs::copy_file(board::NodeDoorFile(root, 1), root + "/DOOR/SFMAIN.DAT");
       },
       {"/NOLOG"}, 0,
       {"OK    door file: no /DAT, so the newest of SFDOORS.DAT, SFMAIN.DAT, SFMESS.DAT and "
        "SFFILE.DAT here: SFMAIN.DAT",
        "      SFDOORS.DAT not there, SFMAIN.DAT 20", "OK    door file SFMAIN.DAT (ROOT/DOOR/SFMAIN.DAT): read"}},
      {"ANodesMoveRecordFromEarlierMoves",
       [](const std::string& root) {
         AfterACall(root);
         // The same board as AfterACall but for this empty file, which turns the expected "not
         // there yet" into "opens as the door opens it".
         ASSERT_TRUE(boardfiles::WriteHostFile(board::DoorDirectory(root) + "/VORTAN.001", ""));
       },
       kBoardWords, 0,
       {"OK    node's move record VORTAN.001 (ROOT/DOOR/VORTAN.001): opens as the door opens it"}},
      {"UnquotedHostPathForTheLog", AfterACall, {"/DAT=C:\\NODE1\\SFDOORS.DAT", "/LOG=/tmp/x.log"}, 1,
       {"NOTE  /LOG=: an empty value", "NOTE  \"/tmp\": ignored", "NOTE  \"/x.log\": ignored",
        "FAIL  activity log: no /LOG= with a value and no /NOLOG",
        "A call would not work as set up: 1 step failed"}},
      {"QuotedHostPathForTheLog", AfterACall, {"/DAT=C:\\NODE1\\SFDOORS.DAT", "/LOG=\"ROOT/host.log\""}, 0,
       {"OK    /LOG=\"ROOT/host.log\" = \"ROOT/host.log\": the activity log",
        "OK    activity log ROOT/host.log: not there yet"}},
      {"LogDirectoryMissing", AfterACall, {"/DAT=C:\\NODE1\\SFDOORS.DAT", "/LOG=C:\\NOPE\\VORTAN.LOG"}, 1,
       {"FAIL  activity log C:\\NOPE\\VORTAN.LOG (ROOT/NOPE/VORTAN.LOG): 3: Path not found",
        "      the door then writes its lines to C:\\PRIVATE.LOG instead:",
        "OK    fallback log C:\\PRIVATE.LOG (ROOT/PRIVATE.LOG): not there yet"}},
      {"CommandFileMissing", AfterACall, {"/DAT=C:\\NODE1\\SFDOORS.DAT", "/cmdline=NOPE.CMD", "/NOLOG"}, 1,
       {"FAIL  command file \"NOPE.CMD\": not found here or along PATH"}},
      {"DoorFileDirectoryMissing", nullptr, {"/DAT=C:\\NODE9\\SFDOORS.DAT", "/NOLOG"}, 1,
       {"FAIL  door file C:\\NODE9\\SFDOORS.DAT (ROOT/NODE9/SFDOORS.DAT): 3: Path not found"}},
      {"BoardDirectoryWithoutItsBackslash",
       [](const std::string& root) {
         AfterACall(root);
         // Overwrites the door file AfterACall wrote. The directory and the file name are joined
         // as they stand, so "C:\NODE1" and "SFNODE.DAT" give C:\NODE1SFNODE.DAT, a name looked
         // for in the board's root.
         WriteDoorFile(root, [](boardfiles::CallerValues& c) { c.hostPath = "C:\\NODE1"; });
       },
       kBoardWords, 1,
       {"FAIL  node file C:\\NODE1SFNODE.DAT (ROOT/NODE1SFNODE.DAT): 2: File not found",
        "...(line 9 must end with a backslash"}},
      {"SystemFileMissing",
       [](const std::string& root) {
         AfterACall(root);
         // The node file stays, and it names the system directory, so the check still gets as far
         // as looking for this file.
         fs::remove(board::SystemDirectory(root) + "/SFSYSTEM.DAT");
       },
       kBoardWords, 1,
       {"FAIL  system file C:\\SF\\SFSYSTEM.DAT (ROOT/SF/SFSYSTEM.DAT): 2: File not found"}},
      {"NodeFileShorterThanARecord",
       [](const std::string& root) {
         AfterACall(root);
         // Five bytes, where one record takes 256.
         boardfiles::WriteHostFile(board::NodeDirectory(root, 1) + "/SFNODE.DAT", "short");
       },
       kBoardWords, 1, {"...shorter than one record of 256 bytes: the door ends with \"Runtime error 100\""}},
      {"EventFileMissing",
       [](const std::string& root) {
         AfterACall(root);
         // The door file and the node file are left whole, so the report's failure is about
         // withdrawals alone.
         fs::remove(board::NodeDirectory(root, 1) + "/SFEVENTS.DAT");
       },
       kBoardWords, 1,
       {"FAIL  event file C:\\NODE1\\SFEVENTS.DAT (ROOT/NODE1/SFEVENTS.DAT): 2: File not found: "
        "every withdrawal ends the door (exit code 2)"}},
      {"ADoorFileLineThatIsNoNumber",
       [](const std::string& root) {
         AfterACall(root);
         WriteDoorFile(root, nullptr, 15);
       },
       kBoardWords, 1, {"FAIL  door file C:\\NODE1\\SFDOORS.DAT: line 15 (Time On) is not a number"}},
      {"OnlyOneOfTheHours", AfterACall, BoardWordsAnd({"/F=23"}), 1,
       {"FAIL  /F=23: the door needs both /F and /T"}},
      {"BothHours", AfterACall, BoardWordsAnd({"/F=23", "/T=2", "/M=120"}), 0,
       {"OK    /F=23 /T=2: no withdrawals from 22:00 to 01:59",
        "OK    /M=120: a caller may keep up to 120 minutes"}},
      {"AGroupThatCannotWriteTheAccounts",
       [](const std::string& root) {
         AfterACall(root);
         const std::string door = board::DoorDirectory(root);
         // Giving a file to group 4242 takes root, or a user who belongs to that group.
         ASSERT_EQ(chown(door.c_str(), geteuid(), 4242), 0);
         // Group-writable, with the set-group-ID bit that hands the directory's group on to new
         // files; this is what makes the check look at the files for the group too.
         ASSERT_EQ(chmod(door.c_str(), 02775), 0);
         ASSERT_EQ(chown(board::AccountFile(root).c_str(), geteuid(), 4242), 0);
         // The owner may still write, so only the group's missing write bit is at fault: 0644
         // gives it reading alone.
         ASSERT_EQ(chmod(board::AccountFile(root).c_str(), 0644), 0);
       },
       kBoardWords, 1,
       {"The door's directory is group-writable: the files are checked for the group 4242 too",
        "FAIL  account file: doors of other users of the group 4242 could not open it: its mode "
        "0644 does not let the group read and write it"}},
      {"AnAccountFileThisUserMayNotWrite",
       [](const std::string& root) {
         AfterACall(root);
         // These three modes let the user nobody reach the board, write in the door's directory
         // and open the log, so that the account file is what stops it.
         ASSERT_EQ(chmod(root.c_str(), 0755), 0);
         ASSERT_EQ(chmod(board::DoorDirectory(root).c_str(), 0777), 0);
         ASSERT_EQ(chmod(board::DoorLogFile(root).c_str(), 0666), 0);
         // Mode bits do not hold root back, which is why this row also sets `asNobody`.
         ASSERT_EQ(chmod(board::AccountFile(root).c_str(), 0444), 0);
       },
       kBoardWords, 1,
       {"FAIL  account file VORTAN.DAT (ROOT/DOOR/VORTAN.DAT): 5: Access denied: this user may not "
        "read and write it"},
       {}, true},
      {"AHostLogSocket",
       [](const std::string& root) {
         // A socket's name stays when its last descriptor closes.
         const int fd = support::BindLogSocket(root + "/log.sock");
         ASSERT_GE(fd, 0);
         close(fd);
       },
       kBoardWords, 0,
       {"OK    host log (VORTAN_SYSLOG=local3,ROOT/log.sock): every line and the call's end go to "
        "ROOT/log.sock as syslog's messages with the ident vortan (journalctl -t vortan shows them)"},
       {{"VORTAN_SYSLOG", "local3,ROOT/log.sock"}}},
      {"AHostLogMisspeltAndMissing", nullptr, kBoardWords, 0,
       {"NOTE  host log (VORTAN_SYSLOG=locl3,ROOT/none.sock): no such facility, so the door uses user",
        "NOTE  host log (VORTAN_SYSLOG=locl3,ROOT/none.sock): ROOT/none.sock is not there: the "
        "door's messages are lost until it is"},
       {{"VORTAN_SYSLOG", "locl3,ROOT/none.sock"}}},
      {"ALocalRun",
       [](const std::string& root) {
         // No door file is prepared, as a local run writes its own at the start. Its event file is
         // looked for in the DOOR directory, not in the node's, so an empty one is put there.
         boardfiles::WriteHostFile(board::DoorDirectory(root) + "/SFEVENTS.DAT", "");
       },
       {"/L", "/P=C:\\NODE1", "/NOLOG"}, 0,
       {"NOTE  a local run (RK=YES with /L)", "      line 9, the board's directory: \"C:\\NODE1\\\"",
        "OK    node file C:\\NODE1\\SFNODE.DAT", "OK    board's door file SFDOORS.DAT (ROOT/DOOR/SFDOORS.DAT): "
        "the local run writes it at start", "OK    event file SFEVENTS.DAT (ROOT/DOOR/SFEVENTS.DAT)"},
       {{"RK", "YES"}}},
  };
  return cases;
}

std::string WithRoot(std::string text, const std::string& root) {
  // The search goes on behind the inserted path, so a root that itself contains "ROOT" is not
  // replaced again without end. With the root /tmp/b, "ROOT/host.log" becomes "/tmp/b/host.log"
  // and the next search starts at position 6.
  for (std::size_t at = text.find("ROOT"); at != std::string::npos; at = text.find("ROOT", at + root.size())) {
    text.replace(at, 4, root);
  }
  return text;
}

// Each row gets a new board with one node and removes it afterwards, so what one row breaks cannot
// reach the next.
class SetUpCheck : public ::testing::TestWithParam<CheckCase> {
 protected:
  void SetUp() override { board = MakeBoard(1); }
  void TearDown() override { RemoveBoard(board); }
  TestBoard board;
};

TEST_P(SetUpCheck, SaysWhatIsWrongAndChangesNothing) {
  const CheckCase& c = GetParam();
  // Must come before the snapshot, or the row's own damage would count as a change made by the
  // check.
  if (c.prepare) c.prepare(board.root);
  const std::map<std::string, std::string> before = Snapshot(board.root);
  ProgramRun run;
  run.program = kDoorProgram;
  run.words = {"--check"};
  for (const std::string& word : c.words) run.words.push_back(WithRoot(word, board.root));
  // Names without a directory, such as VORTAN.DAT or NOPE.CMD, are looked up from here.
  run.directory = board::DoorDirectory(board.root);
  // Clears what the tester's own shell may have set, so that a row sees only its own settings.
  // RunChild applies the entries in order, so a row's value added below wins: AfterACall's
  // "fd:3,telnet" replaces the kUnset for VORTAN_COM1.
  run.environment = {{"VORTAN_DRIVE_C", board.root}, {"VORTAN_COM1", kUnset}, {"RK", kUnset},
                     {"VORTAN_SYSLOG", kUnset}, {"PATH", "/usr/bin:/bin"}};
  for (const auto& [name, value] : c.environment) {
    run.environment.emplace_back(name, WithRoot(value, board.root));
  }
  run.asNobody = c.asNobody;
  const ProgramResult result = RunProgram(run);
  // Stops here if the program was killed, since its report could then be cut short.
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
  for (const std::string& line : c.lines) {
    // "..." begins a part of a line; anything else begins a line.
    const bool part = line.rfind("...", 0) == 0;
    const std::string wanted = WithRoot(part ? line.substr(3) : line, board.root);
    // The newline put before the report lets its first line match like the others. The two
    // searches count positions differently, but only npos matters below.
    const std::size_t at = part ? result.out.find(wanted) : ("\n" + result.out).find("\n" + wanted);
    EXPECT_NE(at, std::string::npos) << "no " << wanted << " in\n" << result.out;
  }
  // The report belongs on the standard output, failures included.
  EXPECT_EQ(result.err, "");
  // Also catches a file the check created: in NoCallYet the log and the account file are "not
  // there yet" and must still be missing afterwards.
  EXPECT_EQ(Snapshot(board.root), before) << "the check changed a file";
}

// Makes one test of each row and names it after the row, so a failure shows which board it was.
INSTANTIATE_TEST_SUITE_P(Boards, SetUpCheck, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
