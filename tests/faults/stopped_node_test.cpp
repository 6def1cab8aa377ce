// Another node stopped (a debugger, a frozen group) in the middle of its
// open of VORTAN.DAT, holding the file's sharing guard: the door counts the
// file busy, as when it is held, and a signal ends its wait.
//
// The door's clock stands still unless the test moves it, so its retries
// last until the test moves the clock past them.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "board/board_layout.h"
#include "door_texts.h"
#include "fault_support.h"
#include "support/file_holder.h"

namespace faults {
namespace {

using e2e::Menu;

constexpr char kName[] = "STOPPED NODE";
constexpr int kMinutes = 60;
constexpr int kBalance = 12;

class StoppedNode : public ::testing::Test {
 protected:
  void SetUp() override {
    board = e2e::MakeBoard();
    StoreAccounts(board, {Account(kName, kBalance)});
    stopped = StopInClaim(board::AccountFile(board.root), kCompatReadWrite);
    ASSERT_GT(stopped.pid, 0);
  }
  void TearDown() override {
    KillHolder(stopped);
    e2e::RemoveBoard(board);
  }

  // Starts the call and reads up to the account lookup, which is then
  // retrying its open (its blank lines come once the open is done).
  void StartUpToTheLookup(e2e::DoorSession& door) {
    e2e::DoorSetup setup;
    setup.caller = e2e::RemoteCaller(board, kName, kMinutes);
    e2e::StartDoor(board, setup, door);
    EXPECT_EQ(e2e::ReadUntil(door, e2e::GreetingUpToTheChecks(kName) + "\r\n"),
              e2e::GreetingUpToTheChecks(kName) + "\r\n");
  }

  e2e::TestBoard board;
  FileHolder stopped;
};

TEST_F(StoppedNode, TheLookupGivesUpAfterItsTenSeconds) {
  e2e::DoorSession door;
  StartUpToTheLookup(door);
  const std::string gaveUp = ".   0 minutes stored on database";
  for (int i = 0; i < 100 && !LogHas(board, gaveUp); ++i) {
    e2e::AdvanceClock(board.clock, 11);
    SleepMs(500);
  }
  EXPECT_EQ(e2e::ReadUntil(door, "Enter Option: "),
            "\r\n\r\n" + e2e::kNoAccountYet + Menu(kName, 0, kMinutes));
  e2e::Type(door, "q");
  EXPECT_EQ(e2e::ReadUntil(door, "One second please...\r\n"), e2e::kQuit);
  EXPECT_EQ(e2e::WaitForExit(door), 0);
  EXPECT_EQ(BalanceOf(ReadAccountFile(board), kName), kBalance);
}

TEST_F(StoppedNode, SigtermEndsTheDoorWhileItWaits) {
  e2e::DoorSession door;
  StartUpToTheLookup(door);
  ASSERT_EQ(kill(door.pid, SIGTERM), 0);
  EXPECT_EQ(e2e::WaitForExit(door), 0);
  EXPECT_TRUE(door.lineEnded) << "the exit steps close the port";
  const std::vector<std::string> log = e2e::LogLines(board);
  ASSERT_EQ(log.size(), 1u) << "the lookup never ended";
  EXPECT_EQ(BalanceOf(ReadAccountFile(board), kName), kBalance);
}

}  // namespace
}  // namespace faults
