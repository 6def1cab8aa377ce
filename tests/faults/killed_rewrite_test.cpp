// A door killed all through a withdrawal's rewrite of the board's door
// file, a new door for each kill: each is let through one more of the
// system calls that change files than the one before (a kill at any other
// call leaves the same files), from the read of the door file after the
// account's update to the log line that ends the withdrawal. The board's
// door file is a symbolic link into another directory, and the withdrawal
// makes line 16 shorter (-3000 becomes 0). After every kill the board
// reads, through its link, the old file or the whole new one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "board/board_layout.h"
#include "boardfiles/host_files.h"
#include "fault_support.h"
#include "syscall_kill.h"

namespace faults {
namespace {

namespace fs = std::filesystem;

constexpr char kName[] = "LINKED CALLER";
constexpr int kMostCalls = 5000;  // far beyond a rewrite's; the test is lost past it

// The board's part of the withdrawal begins with the first call that names
// the door file after the account file's update.
const StepStart kRewrite{{"VORTAN.DAT", "SFDOORS.DAT"}};

struct BoardOfTheTest {
  e2e::TestBoard board = e2e::MakeBoard();
  ~BoardOfTheTest() { e2e::RemoveBoard(board); }
};

TEST(KilledRewrite, ALinkedDoorFileIsTheOldOrTheWholeNewOneAtEveryCall) {
  BoardOfTheTest test;
  const e2e::TestBoard& board = test.board;
  const std::string linked = BoardPath(board, "BOARDFILES/NODE1.DAT");
  fs::create_directories(fs::path(linked).parent_path());
  const std::string doorFile = board::NodeDoorFile(board.root, 1);
  fs::remove(doorFile);
  fs::create_symlink(linked, doorFile);

  e2e::DoorSetup setup;
  setup.caller = e2e::RemoteCaller(board, kName, 60);
  setup.caller.extraSeconds = -3000;
  auto withdrew = [&] { return LogHas(board, ".   Withdrew 50 minutes"); };
  int kills = 0;
  int newFile = 0;
  bool over = false;
  for (int pass = 0; !over && pass < kMostCalls; ++pass) {
    SCOPED_TRACE("killed after " + std::to_string(pass) + " calls that change files");
    StoreAccounts(board, {Account(kName, 100)});
    std::remove(board::DoorLogFile(board.root).c_str());
    e2e::DoorSession door;
    e2e::StartDoor(board, setup, door);
    ASSERT_TRUE(fs::is_symlink(doorFile));
    std::vector<std::string> lines = boardfiles::SplitDoorLines(boardfiles::ReadHostFile(linked));
    ASSERT_EQ(lines.size(), 32u);
    ASSERT_EQ(lines[15], "-3000");
    const std::string oldText = boardfiles::DoorFileText(lines);
    lines[15] = "0";
    const std::string newText = boardfiles::DoorFileText(lines);

    e2e::ReadUntil(door, "Enter Option: ");
    e2e::Type(door, "2");
    e2e::ReadUntil(door, ") : ");
    e2e::Type(door, "50");
    e2e::ReadUntil(door, "50");  // echoed: the door waits for the Enter
    std::string error;
    if (!StopForTracing(door.pid, error)) {
      if (pass == 0) GTEST_SKIP() << error << " (this host does not let a test trace its child)";
      FAIL() << error;
    }
    e2e::Type(door, "\r");
    const TracedKill end = KillAtSystemCall(door.pid, kRewrite, pass, withdrew);
    door.exited = true;
    ASSERT_TRUE(end.killed) << end.error;
    ASSERT_TRUE(end.started) << "the door file was not rewritten";
    over = end.passed < pass || withdrew();

    ASSERT_TRUE(fs::is_symlink(doorFile)) << "the board's link was replaced";
    const std::string text = boardfiles::ReadHostFile(linked);
    ASSERT_TRUE(text == oldText || text == newText) << "the board reads:\n" << text;
    ++kills;
    if (text == newText) ++newFile;
  }
  EXPECT_TRUE(over) << "the withdrawal did not end within " << kMostCalls << " system calls";
  EXPECT_GT(newFile, 0);
  ::testing::Test::RecordProperty("kills", kills);
  ::testing::Test::RecordProperty("new_file", newFile);
  std::printf("%d kills, one after each call of the rewrite that changes files; new file: %d\n",
              kills, newFile);
}

}  // namespace
}  // namespace faults
