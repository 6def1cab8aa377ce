// One whole call with the door under valgrind's memcheck: the greeting, a
// deposit, a withdrawal, a refused answer, the sysop's listing and the
// quit. Memcheck must report nothing: no invalid read or write, no use of
// an uninitialised value, no memory lost.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "board/board_layout.h"
#include "board/caller_lines.h"
#include "board/door_run.h"
#include "boardfiles/door_file.h"
#include "boardfiles/host_files.h"
#include "door_texts.h"
#include "e2e_programs.h"
#include "fault_support.h"

namespace faults {
namespace {

constexpr char kName[] = "MEMCHECKED SYSOP";

// Counts hours, minutes and seconds of local time, not UTC: 13:05:09 gives 13 * 3600 + 5 * 60 + 9
// = 47109.
int SecondsSinceMidnightNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

// Gives the first of the two paths that this user may execute, or an empty string when neither is;
// the test checks for the empty string before it starts anything.
std::string Valgrind() {
  for (const char* path : {"/usr/bin/valgrind", "/usr/local/bin/valgrind"}) {
    if (access(path, X_OK) == 0) return path;
  }
  return {};
}

// Starts the door under memcheck as e2e::StartDoor starts it, its report
// going to `report`. The door runs on the real clock: libfaketime would be
// memcheck's patient too.
void StartUnderMemcheck(const e2e::TestBoard& board, const boardfiles::CallerValues& values,
                        const std::string& report, e2e::DoorSession& session) {
  boardfiles::CallerValues caller = values;
  // Set on the copy, so the test's own values stay as they were. The door file has to be on disk
  // before the door starts, since the command line below names it.
  caller.hostPath = board::DosNodeDirectory(1);
  ASSERT_TRUE(boardfiles::WriteHostFile(board::NodeDoorFile(board.root, 1),
                                        boardfiles::DoorFileText(caller)));
  std::string error;
  int doorEnd = -1;
  ASSERT_TRUE(board::OpenSocketPair(session.callerFd, doorEnd, error)) << error;
  // Only the caller's end is made non-blocking here; the door's end keeps the mode it was opened
  // with.
  fcntl(session.callerFd, F_SETFL, fcntl(session.callerFd, F_GETFL) | O_NONBLOCK);
  board::DoorStart start;
  start.root = board.root;
  start.node = 1;
  start.program = Valgrind();
  // Order matters: valgrind takes the options before the program's name as its own and hands those
  // after it to the door. Errors turn the exit status into 99. Definite, indirect and possible
  // leaks count as errors; blocks still reachable at exit do not.
  start.arguments = {"--tool=memcheck",
                     "--error-exitcode=99",
                     "--leak-check=full",
                     "--show-leak-kinds=definite,indirect,possible",
                     "--errors-for-leak-kinds=definite,indirect,possible",
                     "--track-origins=yes",
                     "--log-file=" + report,
                     e2e::kDoorProgram,
                     "/DAT=" + board::DosDoorFile(1),
                     "/LOG=" + board::DosDoorLog(),
                     "/M=500"};
  start.lineFd = doorEnd;
  const int console = open(board::NodeConsoleFile(board.root, 1).c_str(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
  start.consoleIn = nothing;
  start.consoleOut = console;
  start.environment = {"VORTAN_CONSOLE=transcript"};
  session.pid = board::StartDoor(start, error);
  // Both descriptors are closed before the pid is checked, so a failed start does not leave them
  // open.
  close(console);
  close(nothing);
  // The test's copy of the door's end stays open in the session instead of being closed like the
  // other two.
  session.boardHold = doorEnd;
  ASSERT_GT(session.pid, 0) << error;
  session.processFd = static_cast<int>(syscall(SYS_pidfd_open, session.pid, 0));
  ASSERT_GE(session.processFd, 0);
}

class Memcheck : public ::testing::Test {
 protected:
  void SetUp() override { board = e2e::MakeBoard(); }
  void TearDown() override { e2e::RemoveBoard(board); }
  e2e::TestBoard board;
};

TEST_F(Memcheck, AWholeCallReportsNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "memcheck cannot run a door built with AddressSanitizer";
#endif
  ASSERT_FALSE(Valgrind().empty()) << "valgrind is not installed (scripts/setup)";
  std::vector<e2e::AccountFileRecord> accounts;
  // Balances run from 0 to 22, and the caller's record follows as the 24th. The listing step below
  // waits for a "More? " prompt, so the file must hold enough accounts to bring one up.
  for (int i = 0; i < 23; ++i) accounts.push_back(Account("CALLER " + std::to_string(i), i));
  accounts.push_back(Account(kName, 30));
  StoreAccounts(board, accounts);
  const std::string report = BoardPath(board, "memcheck.txt");

  e2e::DoorSession door;
  boardfiles::CallerValues caller;
  caller.userName = caller.textLine3 = caller.textLine4 = kName;
  caller.securityLevel = 999;
  caller.baudRate = caller.maxBaud = 38400;
  caller.comPort = 1;
  caller.minutesThisCall = caller.timeLeft = 120;
  caller.logonSeconds = SecondsSinceMidnightNow();  // the real clock's
  StartUnderMemcheck(board, caller, report, door);
  // A missed prompt is recorded without ending the test, and the failure prints what came instead.
  // An empty `typed` makes the step a plain wait for the next prompt.
  const auto step = [&](const std::string& typed, const std::string& until) {
    e2e::Type(door, typed);
    const std::string shown = e2e::ReadUntil(door, until);
    EXPECT_NE(shown.find(until), std::string::npos) << shown;
  };
  step("", "Enter Option: ");
  step("1", ") : ");
  // The refused answer must move no minutes, which the final balance confirms; the prompt then
  // comes again and takes the 7.
  step("1 2\r", e2e::kNotANumber);
  step("", ") : ");
  step("7\r", "Enter Option: ");
  step("2", ") : ");
  step("3\r", "Enter Option: ");
  step("L", "More? ");
  step("Y", "press a key to continue...");
  step(" ", "Enter Option: ");
  step("q", "One second please...\r\n");
  // Waiting for the exit comes first because memcheck writes its error summary as the program
  // ends.
  EXPECT_EQ(e2e::WaitForExit(door), 0) << boardfiles::ReadHostFile(report);
  // 30 stored, 7 deposited and 3 withdrawn leave 34.
  EXPECT_EQ(BalanceOf(ReadAccountFile(board), kName), 34);
  const std::string text = boardfiles::ReadHostFile(report);
  // Looking for the summary line itself means that an empty or cut-off report fails too.
  EXPECT_NE(text.find("ERROR SUMMARY: 0 errors from 0 contexts"), std::string::npos) << text;
}

}  // namespace
}  // namespace faults
