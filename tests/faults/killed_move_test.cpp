// A door killed with SIGKILL all through a move of minutes, a new door for
// each kill, each let through one more of the system calls that change
// files than the one before, from the caller's Enter to the log line that
// ends the move; each kill followed by the node's next call: the board
// reads line 16 back, writes a fresh door file for the next caller, and
// starts the next door on the node, which settles what the dead one left.
// In every run the bank holds the move exactly when the board took it, and
// the board read the old door file or the whole new one.
//
// Why the kills fall at these calls only: SIGKILL runs none of the door's
// code, so the files after a kill are what the kernel had done by then. A
// call that changes no file (a read, a stat, a lock, a commit, which only
// makes durable what the page cache already holds) leaves them as they
// were, so a kill at any call leaves the files as a kill at the entry of
// the next call that changes files does, before the kernel carries it out;
// and a run killed at the entry of each of those calls, and one after the
// last, sees every state a kill can leave.
//
// Four layouts: the door file replaced by a rename in its own directory;
// the door file reached through a symbolic link into another directory; a
// caller new to the bank, whose record is added at the end; and a
// withdrawal through a link that makes line 16 shorter (-3000 becomes 0).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "board/board_layout.h"
#include "boardfiles/host_files.h"
#include "door_texts.h"
#include "fault_support.h"
#include "syscall_kill.h"

namespace faults {
namespace {

namespace fs = std::filesystem;

constexpr int kMostCalls = 5000;  // far beyond a move's; the test is lost past it

// The move begins at the Enter; the local screen's transcript changes no
// file of the move, and is written whenever the screen has something new.
const StepStart kMove{{}, {"CONSOLE.TXT"}};

struct Layout {
  const char* what;
  bool linked;        // the door file is a link into BOARDFILES/
  bool newCaller;     // no record for the caller yet
  int32_t banked;     // the caller's balance before
  int32_t change;     // the move: +N a deposit, -N a withdrawal
  int32_t line16;     // the door file's line 16 before
};

const Layout kLayouts[] = {
    {"Renamed", false, false, 20, 5, 0},
    {"Linked", true, false, 20, 5, 0},
    {"Appended", false, true, 0, 5, 0},
    {"ShrinkingLinked", true, false, 100, -50, -3000},
};

class KilledMove : public ::testing::TestWithParam<Layout> {
 protected:
  void SetUp() override { board = e2e::MakeBoard(); }
  void TearDown() override { e2e::RemoveBoard(board); }

  std::string Name() const { return GetParam().newCaller ? "NEW CALLER" : "KILLED CALLER"; }

  // The file the board's door file name leads to.
  std::string DoorTarget() const {
    return GetParam().linked ? BoardPath(board, "BOARDFILES/NODE1.DAT")
                             : board::NodeDoorFile(board.root, 1);
  }

  // The bank and the board as each run starts: the caller's balance, the
  // door file (through its link), no record of a move, nothing of the
  // door's own beside the door file.
  void FreshBoard() {
    std::vector<e2e::AccountFileRecord> accounts = {Account("OTHER CALLER", 7)};
    if (!GetParam().newCaller) accounts.push_back(Account(Name(), GetParam().banked));
    StoreAccounts(board, accounts);
    fs::remove(BoardPath(board, "DOOR/VORTAN.001"));
    fs::remove_all(BoardPath(board, "NODE1/SFDOORS.$$$"));
    fs::remove_all(BoardPath(board, "BOARDFILES"));
    std::remove(board::DoorLogFile(board.root).c_str());
    const std::string doorFile = board::NodeDoorFile(board.root, 1);
    fs::remove(doorFile);
    if (GetParam().linked) {
      fs::create_directories(BoardPath(board, "BOARDFILES"));
      fs::create_symlink(DoorTarget(), doorFile);
    }
  }

  e2e::DoorSetup Setup() const {
    e2e::DoorSetup setup;
    setup.caller = e2e::RemoteCaller(board, Name(), 200);
    setup.caller.extraSeconds = GetParam().line16;
    return setup;
  }

  e2e::TestBoard board;
};

TEST_P(KilledMove, TheBankHoldsTheMoveExactlyWhenTheBoardTookIt) {
  const Layout& layout = GetParam();
  const std::string moved = layout.change > 0 ? ".   Deposited " : ".   Withdrew ";
  const int minutes = layout.change > 0 ? layout.change : -layout.change;
  auto over = [&] { return LogHas(board, moved + std::to_string(minutes) + " minutes"); };
  int kills = 0;
  int boardTook = 0;
  int undone = 0;
  bool done = false;
  for (int pass = 0; !done && pass < kMostCalls; ++pass) {
    SCOPED_TRACE("killed after " + std::to_string(pass) + " calls that change files");
    FreshBoard();
    e2e::DoorSession door;
    e2e::StartDoor(board, Setup(), door);
    if (layout.linked) {
      ASSERT_TRUE(fs::is_symlink(board::NodeDoorFile(board.root, 1)));
    }
    std::vector<std::string> lines = boardfiles::SplitDoorLines(boardfiles::ReadHostFile(DoorTarget()));
    ASSERT_EQ(lines.size(), 32u);
    const std::string oldText = boardfiles::DoorFileText(lines);
    lines[15] = std::to_string(layout.line16 - 60 * layout.change);
    const std::string newText = boardfiles::DoorFileText(lines);

    e2e::ReadUntil(door, "Enter Option: ");
    e2e::Type(door, layout.change > 0 ? "1" : "2");
    e2e::ReadUntil(door, ") : ");
    e2e::Type(door, std::to_string(minutes));
    e2e::ReadUntil(door, std::to_string(minutes));  // echoed: the door waits for the Enter
    std::string error;
    if (!StopForTracing(door.pid, error)) {
      if (pass == 0) GTEST_SKIP() << error << " (this host does not let a test trace its child)";
      FAIL() << error;
    }
    e2e::Type(door, "\r");
    const TracedKill end = KillAtSystemCall(door.pid, kMove, pass, over);
    door.exited = true;
    ASSERT_TRUE(end.killed) << end.error;
    done = end.passed < pass || over();
    ++kills;

    // The board reads line 16 back, through its link.
    if (layout.linked) {
      ASSERT_TRUE(fs::is_symlink(board::NodeDoorFile(board.root, 1))) << "the link was replaced";
    }
    const std::string text = boardfiles::ReadHostFile(DoorTarget());
    ASSERT_TRUE(text == oldText || text == newText) << "the board reads:\n" << text;
    const bool took = text == newText;
    boardTook += took;
    const int64_t stored = BalanceOf(ReadAccountFile(board), Name());
    const int64_t before = layout.newCaller ? -1 : layout.banked;
    ASSERT_TRUE(stored == before || stored == layout.banked + layout.change)
        << "stored " << stored;
    const bool accountTook = stored == layout.banked + layout.change;
    ASSERT_TRUE(accountTook || !took) << "the board took a move the account never did";

    // The node's next call: a fresh door file, the next door settles.
    e2e::DoorSession next;
    e2e::StartDoor(board, Setup(), next);
    const int32_t settled = layout.banked + (took ? layout.change : 0);
    // A record the move added stays, with nothing in it, once undone.
    const int64_t settledStored = accountTook ? settled : before;
    const std::string menu = e2e::ReadUntil(next, "Enter Option: ");
    EXPECT_NE(menu.find(Name() + " has " + std::to_string(settled) + " minutes saved"),
              std::string::npos)
        << menu;
    e2e::Type(next, "q");
    EXPECT_EQ(e2e::WaitForExit(next), 0);
    const AccountFile file = ReadAccountFile(board);
    EXPECT_EQ(file.size % e2e::kAccountRecordSize, 0u) << "a torn record";
    EXPECT_EQ(BalanceOf(file, Name()), settledStored);
    EXPECT_EQ(BalanceOf(file, "OTHER CALLER"), 7);
    const bool wasUndone =
        LogHas(board, ".   Unfinished move undone: " + Name() + " " +
                          (layout.change > 0 ? "+" : "") + std::to_string(layout.change));
    EXPECT_EQ(wasUndone, accountTook && !took);
    undone += wasUndone;
    EXPECT_FALSE(LogHas(board, ".   Unfinished move left as it is: " + Name() + " " +
                                   (layout.change > 0 ? "+" : "") + std::to_string(layout.change)));
    // What the settling weighed is gone; a kill before the record was
    // written may leave the working directory, with a new file that no
    // record names, for the node's next move to take over.
    const std::string working = layout.linked ? "BOARDFILES/NODE1.$$$" : "NODE1/SFDOORS.$$$";
    EXPECT_FALSE(fs::exists(BoardPath(board, working + "/00000001.001")) && accountTook)
        << "the settled move's new door file is left";
    if (HasFailure()) break;
  }
  EXPECT_TRUE(done) << "the move did not end within " << kMostCalls << " system calls";
  EXPECT_GT(boardTook, 0);
  EXPECT_GT(undone, 0);
  ::testing::Test::RecordProperty("kills", kills);
  ::testing::Test::RecordProperty("board_took", boardTook);
  ::testing::Test::RecordProperty("undone", undone);
  std::printf("%s: %d kills, the board took the move in %d, %d undone at the next start\n",
              layout.what, kills, boardTook, undone);
}

INSTANTIATE_TEST_SUITE_P(Layouts, KilledMove, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                           return std::string(info.param.what);
                         });

}  // namespace
}  // namespace faults
