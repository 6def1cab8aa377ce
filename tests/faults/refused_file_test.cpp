// Board files the door refuses at once: a FIFO or a device in place of a
// file (a read of a FIFO would wait for ever, /dev/zero never ends), and a
// symbolic link another node user planted in a directory the nodes share.
// Each open fails with access denied and no retry, so the door goes on as
// for any failed open of that file, on a clock that stands still (a retry
// would never end there).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "board/board_layout.h"
#include "boardfiles/host_files.h"
#include "door_texts.h"
#include "fault_support.h"

namespace faults {
namespace {

using e2e::Echoed;
using e2e::Menu;

constexpr char kName[] = "REFUSED CALLER";
constexpr int kMinutes = 60;
constexpr int kBalance = 15;
constexpr uid_t kOtherUser = 4321;  // another node user
constexpr uid_t kSysop = 2000;

enum class Stand { kFifo, kDevice };

struct StandIn {
  Stand stand;
  const char* what;
};
constexpr StandIn kStandIns[] = {{Stand::kFifo, "a FIFO"}, {Stand::kDevice, "/dev/zero"}};

// `path` becomes a FIFO no one writes, or a link to /dev/zero (a link of
// the door's own user, which the door follows).
void PutInPlace(const StandIn& in, const std::string& path) {
  std::remove(path.c_str());
  if (in.stand == Stand::kFifo) {
    ASSERT_EQ(mkfifo(path.c_str(), 0666), 0) << path;
  } else {
    ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0) << path;
  }
}

class RefusedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    board = e2e::MakeBoard();
    StoreAccounts(board, {Account(kName, kBalance)});
  }
  void TearDown() override { e2e::RemoveBoard(board); }

  void Start(e2e::DoorSession& door, bool writeDoorFile = true) {
    e2e::DoorSetup setup;
    setup.caller = e2e::RemoteCaller(board, kName, kMinutes);
    setup.writeDoorFile = writeDoorFile;
    e2e::StartDoor(board, setup, door);
  }

  // Deposits 5 minutes; gives what came from the Enter to the next menu.
  std::string Deposit(e2e::DoorSession& door) {
    e2e::Type(door, "1");
    e2e::ReadUntil(door, ") : ");
    e2e::Type(door, "5\r");
    return e2e::ReadUntil(door, "Enter Option: ");
  }

  void Quit(e2e::DoorSession& door) {
    e2e::Type(door, "q");
    EXPECT_EQ(e2e::ReadUntil(door, "One second please...\r\n"), e2e::kQuit);
    EXPECT_EQ(e2e::WaitForExit(door), 0);
  }

  // A call whose account file cannot be opened: taken for a new caller,
  // the deposit refused with nothing changed.
  void CallWithoutTheBank() {
    e2e::DoorSession door;
    Start(door);
    EXPECT_EQ(e2e::ReadUntil(door, "Enter Option: "),
              e2e::Greeting(kName) + e2e::kNoAccountYet + Menu(kName, 0, kMinutes));
    EXPECT_EQ(Deposit(door), Echoed("5") +
                                 "\r\n\r\nThe bank cannot be reached - nothing was changed.\r\n" +
                                 Menu(kName, 0, kMinutes));
    Quit(door);
    EXPECT_EQ(e2e::ExtraSeconds(board), 0);
  }

  // A call that finds the account and deposits 5 minutes.
  void CallWithTheBank() {
    e2e::DoorSession door;
    Start(door);
    EXPECT_EQ(e2e::ReadUntil(door, "Enter Option: "),
              e2e::Greeting(kName) + Menu(kName, kBalance, kMinutes));
    EXPECT_EQ(Deposit(door), Echoed("5") + e2e::kAccountUpdated +
                                 Menu(kName, kBalance + 5, kMinutes - 5));
    Quit(door);
  }

  bool AsRoot() const { return geteuid() == 0; }

  // `path` becomes a link to `target` owned by `owner`.
  static void Link(const std::string& target, const std::string& path, uid_t owner) {
    std::remove(path.c_str());
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
    ASSERT_EQ(lchown(path.c_str(), owner, static_cast<gid_t>(-1)), 0) << path;
  }

  e2e::TestBoard board;
};

TEST_F(RefusedFiles, TheDoorFileEndsTheDoorAtOnce) {
  for (const StandIn& in : kStandIns) {
    SCOPED_TRACE(in.what);
    PutInPlace(in, board::NodeDoorFile(board.root, 1));
    e2e::DoorSession door;
    Start(door, false);
    EXPECT_EQ(e2e::WaitForExit(door), 0);
    EXPECT_EQ(e2e::Rest(door), "");
    EXPECT_EQ(ConsoleText(board), "Unable to find C:\\NODE1\\SFDOORS.DAT\r\n5: Access denied\r\n");
  }
}

TEST_F(RefusedFiles, TheNodeAndSystemFilesGiveTheInstallationMessage) {
  struct File {
    std::string path;
    std::string dosName;
  };
  const File files[] = {
      {board::NodeDirectory(board.root, 1) + "/SFNODE.DAT", "C:\\NODE1\\SFNODE.DAT"},
      {board::SystemDirectory(board.root) + "/SFSYSTEM.DAT", "C:\\SF\\SFSYSTEM.DAT"},
  };
  for (const File& file : files) {
    const std::string kept = boardfiles::ReadHostFile(file.path);
    for (const StandIn& in : kStandIns) {
      SCOPED_TRACE(file.dosName + " as " + in.what);
      PutInPlace(in, file.path);
      e2e::DoorSession door;
      Start(door);
      EXPECT_EQ(e2e::WaitForExit(door), 0);
      EXPECT_EQ(e2e::Rest(door), e2e::GreetingUpToTheChecks(kName));
      const std::string console = ConsoleText(board);
      const std::string message = e2e::InstallProblem(file.dosName);
      ASSERT_GE(console.size(), message.size());
      EXPECT_EQ(console.substr(console.size() - message.size()), message);
    }
    std::remove(file.path.c_str());
    ASSERT_TRUE(boardfiles::WriteHostFile(file.path, kept));
  }
}

TEST_F(RefusedFiles, TheAccountFileCannotBeReached) {
  for (const StandIn& in : kStandIns) {
    SCOPED_TRACE(in.what);
    PutInPlace(in, board::AccountFile(board.root));
    CallWithoutTheBank();
    const std::vector<std::string> log = e2e::LogLines(board);
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[log.size() - 2], "        .   User file not opened - no change made");
  }
}

// Another node user plants VORTAN.DAT as a link to a file of theirs in the
// group-writable door directory: refused, and logged, at the lookup and at
// the move; the file it names stays as it was.
TEST_F(RefusedFiles, APlantedAccountFileIsRefusedAndLogged) {
  if (!AsRoot()) GTEST_SKIP() << "a link of another user needs root (lchown)";
  const std::string victim = BoardPath(board, "VICTIM.TXT");
  ASSERT_TRUE(boardfiles::WriteHostFile(victim, "9 bytes.\n"));
  Link(victim, board::AccountFile(board.root), kOtherUser);
  ASSERT_EQ(chmod(board::DoorDirectory(board.root).c_str(), 0775), 0);
  CallWithoutTheBank();
  EXPECT_EQ(boardfiles::ReadHostFile(victim), "9 bytes.\n");
  const std::vector<std::string> log = e2e::LogLines(board);
  ASSERT_EQ(log.size(), 7u);
  EXPECT_EQ(log[1], "        .   Link refused: VORTAN.DAT");
  EXPECT_EQ(log[2], "        .   0 minutes stored on database");
  EXPECT_EQ(log[4], "        .   Link refused: VORTAN.DAT");
  EXPECT_EQ(log[5], "        .   User file not opened - no change made");
}

// The log planted so: every line goes to the fallback, the first of them
// the refusal; the moves still happen.
TEST_F(RefusedFiles, APlantedLogSendsItsLinesToTheFallback) {
  if (!AsRoot()) GTEST_SKIP() << "a link of another user needs root (lchown)";
  const std::string victim = BoardPath(board, "VICTIM.TXT");
  ASSERT_TRUE(boardfiles::WriteHostFile(victim, "9 bytes.\n"));
  Link(victim, board::DoorLogFile(board.root), kOtherUser);
  ASSERT_EQ(chmod(board::DoorDirectory(board.root).c_str(), 0775), 0);
  CallWithTheBank();
  EXPECT_EQ(boardfiles::ReadHostFile(victim), "9 bytes.\n");
  const std::string fallback = boardfiles::ReadHostFile(BoardPath(board, "PRIVATE.LOG"));
  const std::string refusal = ".   Link refused: C:\\DOOR\\VORTAN.LOG\r\n";
  ASSERT_GE(fallback.size(), refusal.size());
  EXPECT_EQ(fallback.substr(0, refusal.size()), refusal);
  EXPECT_NE(fallback.find(".   Deposited 5 minutes\r\n"), std::string::npos) << fallback;
  EXPECT_EQ(BalanceOf(ReadAccountFile(board), kName), kBalance + 5);
}

// The sysop owns the door directory and keeps the account file elsewhere
// behind a link: the door follows a link of its own user as before. (The
// door runs as root here, who follows no link of the sysop's: see
// PlantedLinks in the platform's tests for a door user who does.)
TEST_F(RefusedFiles, TheDoorUsersOwnLinkStaysUsable) {
  if (!AsRoot()) GTEST_SKIP() << "a directory of another user needs root (chown)";
  const std::string accounts = board::AccountFile(board.root);
  const std::string kept = BoardPath(board, "VORTAN.DAT");
  ASSERT_EQ(std::rename(accounts.c_str(), kept.c_str()), 0);
  Link(kept, accounts, geteuid());
  const std::string door_dir = board::DoorDirectory(board.root);
  ASSERT_EQ(chown(door_dir.c_str(), kSysop, static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(chmod(door_dir.c_str(), 0775), 0);
  CallWithTheBank();
  EXPECT_EQ(BalanceOf(ReadAccountFile(board), kName), kBalance + 5);
  struct stat st {};
  ASSERT_EQ(lstat(accounts.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link is still the sysop's link";
  EXPECT_EQ(e2e::ExtraSeconds(board), -300);
}

// A door run as root follows no link of the door directory's owner: the
// owner could lead root's writes to any file. The bank cannot be reached.
TEST_F(RefusedFiles, ARootDoorFollowsNoLinkOfTheDirectorysOwner) {
  if (!AsRoot()) GTEST_SKIP() << "a directory of another user needs root (chown)";
  const std::string accounts = board::AccountFile(board.root);
  const std::string kept = BoardPath(board, "VORTAN.DAT");
  ASSERT_EQ(std::rename(accounts.c_str(), kept.c_str()), 0);
  const std::string before = boardfiles::ReadHostFile(kept);
  Link(kept, accounts, kSysop);
  const std::string door_dir = board::DoorDirectory(board.root);
  ASSERT_EQ(chown(door_dir.c_str(), kSysop, static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(chmod(door_dir.c_str(), 0755), 0);
  CallWithoutTheBank();
  EXPECT_EQ(boardfiles::ReadHostFile(kept), before);
  EXPECT_TRUE(LogHas(board, ".   Link refused: VORTAN.DAT"));
}

}  // namespace
}  // namespace faults
