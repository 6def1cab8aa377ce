// The admin program as its own process under faults: a stop signal while
// another node keeps the bank busy, and a write the file size limit cuts
// short. Either way nothing is changed, and what went wrong reaches the
// standard error, never the standard output.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "admin_process.h"
#include "board/board_layout.h"
#include "boardfiles/host_files.h"
#include "fault_support.h"

namespace faults {
namespace {

constexpr int kLostAfterMs = 30000;

struct AdminProcess {
  pid_t pid = -1;
  std::string out;  // where its standard output goes
  std::string err;  // where its standard error goes
};

// Starts vortan-admin with `args` on the board's bank and log, under a file
// size limit of `fileLimit` bytes when not 0.
AdminProcess StartOnBoard(const e2e::TestBoard& board, std::vector<std::string> args,
                          uint64_t fileLimit = 0) {
  AdminProcess admin;
  admin.out = board.root + "/admin.out";
  admin.err = board.root + "/admin.err";
  args.insert(args.begin(), {"--bank", board::DoorDirectory(board.root), "--log",
                             board::DoorLogFile(board.root)});
  admin.pid = e2e::StartAdmin(args, admin.out, admin.err, fileLimit);
  return admin;
}

class AdminProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    board = e2e::MakeBoard();
    StoreAccounts(board, {Account("ANN", 10), Account("BOB", 20)});
    before = boardfiles::ReadHostFile(board::AccountFile(board.root));
  }
  void TearDown() override { e2e::RemoveBoard(board); }

  e2e::TestBoard board;
  std::string before;
};

TEST_F(AdminProgram, AStopWhileTheBankIsBusyChangesNothing) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    HeldFile held;
    Hold(held, board::AccountFile(board.root), kCompatReadWrite);
    AdminProcess admin = StartOnBoard(board, {"add", "ANN", "+5"});
    ASSERT_TRUE(SleepsInAWait(admin.pid, kLostAfterMs)) << "the admin program never waited";
    kill(admin.pid, signal);
    EXPECT_EQ(e2e::WaitForAdmin(admin.pid), 5) << signal;
    held.Release();
    EXPECT_EQ(boardfiles::ReadHostFile(admin.err),
              "vortan-admin: stopped by a signal - nothing was changed\n");
    EXPECT_EQ(boardfiles::ReadHostFile(admin.out), "");
    EXPECT_EQ(boardfiles::ReadHostFile(board::AccountFile(board.root)), before);
  }
  EXPECT_TRUE(e2e::LogLines(board).empty());
}

// A stop signal while the change is being written waits for it: the
// program goes on to its log line and its report, and ends with 0. The
// admin program's write to VORTAN.DAT is held (VORTAN_TEST_HOLD_WRITE)
// until the signal has been sent.
TEST_F(AdminProgram, AStopDuringTheChangeWaitsUntilItStandsAndEndsWithZero) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    StoreAccounts(board, {Account("ANN", 10), Account("BOB", 20)});
    std::remove(board::DoorLogFile(board.root).c_str());
    const std::string fifo = board.root + "/hold.fifo";
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    setenv("VORTAN_TEST_HOLD_WRITE", ("VORTAN.DAT," + fifo).c_str(), 1);
    AdminProcess admin = StartOnBoard(board, {"add", "ANN", "+5"});
    unsetenv("VORTAN_TEST_HOLD_WRITE");
    const int at = open(fifo.c_str(), O_WRONLY);  // the program is at its write
    ASSERT_GE(at, 0);
    kill(admin.pid, signal);
    SleepMs(50);
    close(at);
    EXPECT_EQ(e2e::WaitForAdmin(admin.pid), 0);
    EXPECT_EQ(boardfiles::ReadHostFile(admin.out), "ANN added 5 minutes, 10 to 15\n");
    EXPECT_EQ(boardfiles::ReadHostFile(admin.err), "");
    EXPECT_EQ(BalanceOf(ReadAccountFile(board), "ANN"), 15);
    const std::vector<std::string> lines = e2e::LogLines(board);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(": ANN added 5 minutes, 10 to 15"), std::string::npos) << lines[0];
  }
}

// An import of many accounts is written as a new bank beside VORTAN.DAT:
// cut short by the limit, that file goes and the bank stays as it was, and
// the run-time error line goes to the standard error.
TEST_F(AdminProgram, AnImportPastTheFileSizeLimitLeavesTheBankAsItWas) {
  std::string csv = "name,balance,last_change\n";
  for (int i = 0; i < 40; ++i) csv += "CALLER " + std::to_string(i) + ",5,\n";
  ASSERT_TRUE(boardfiles::WriteHostFile(board.root + "/in.csv", csv));
  AdminProcess admin =
      StartOnBoard(board, {"import", board.root + "/in.csv"}, before.size() + 10 * 51);
  EXPECT_EQ(e2e::WaitForAdmin(admin.pid), 101);
  EXPECT_EQ(boardfiles::ReadHostFile(admin.out), "");
  const std::string err = boardfiles::ReadHostFile(admin.err);
  EXPECT_EQ(err.rfind("Runtime error 101 at ReplaceFile ", 0), 0u) << err;
  EXPECT_EQ(boardfiles::ReadHostFile(board::AccountFile(board.root)), before);
  EXPECT_FALSE(std::filesystem::exists(board::DoorDirectory(board.root) + "/VORTAN.$$$"));
  EXPECT_TRUE(e2e::LogLines(board).empty());
}

}  // namespace
}  // namespace faults
