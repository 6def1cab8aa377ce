// A door killed with SIGKILL at a random moment while it moves minutes,
// over and over against one VORTAN.DAT. After every kill: the file holds
// whole records, one for the caller, the others untouched; the caller's
// balance is the sum of the moves that had finished plus at most the one
// that was under way; and the board's door file is whole, the old one or
// the new one, never a mixture and never ahead of the account. The next
// door on the node settles the move under way, so its menu shows the
// balance with that move exactly when the board's file took it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "board/board_layout.h"
#include "door_texts.h"
#include "fault_support.h"

namespace faults {
namespace {

constexpr char kName[] = "KILLED CALLER";
constexpr int32_t kStartBalance = 500;
constexpr int kMinutes = 1000;

using SteadyClock = std::chrono::steady_clock;

class KilledDoor {
 public:
  // With `fresh`, every door starts without VORTAN.DAT, so that the kill
  // may fall while the first move makes it.
  KilledDoor(uint32_t seed, bool fresh) : random_(seed), fresh_(fresh) {
    board_ = e2e::MakeBoard();
    if (!fresh_) {
      StoreAccounts(board_, {Account("FIRST CALLER", 11), Account(kName, kStartBalance),
                             Account("LAST CALLER", 13)});
      for (const e2e::AccountFileRecord& account : ReadAccountFile(board_).accounts) {
        if (account.name != kName) others_.push_back(account);
      }
    }
  }
  ~KilledDoor() { e2e::RemoveBoard(board_); }

  // One door: some moves that finish, then one killed on its way.
  void Life() {
    if (fresh_) {
      std::remove(board::AccountFile(board_.root).c_str());
      balance_ = 0;
    }
    e2e::DoorSession door;
    e2e::DoorSetup setup;
    setup.caller = e2e::RemoteCaller(board_, kName, kMinutes);
    setup.switches = "/M=1000000";
    e2e::StartDoor(board_, setup, door);
    const std::vector<std::string> boardWrote = DoorFileLines(board_);
    ASSERT_EQ(boardWrote.size(), 32u);
    const std::string menu = e2e::ReadUntil(door, "Enter Option: ");
    ASSERT_NE(menu.find(std::string(kName) + " has " + std::to_string(balance_) + " minutes saved"),
              std::string::npos)
        << menu;
    int64_t extra = 0;  // line 16 after the moves that finished
    const int finished = static_cast<int>(random_() % (fresh_ ? 2 : 3));
    for (int i = 0; i < finished; ++i) {
      const int32_t change = Choose();
      const SteadyClock::time_point typed = Begin(door, change);
      const std::string after = e2e::ReadUntil(door, "Enter Option: ");
      moveTime_ = SteadyClock::now() - typed;
      balance_ += change;
      extra -= 60 * int64_t{change};
      ASSERT_NE(after.find(" has " + std::to_string(balance_) + " minutes saved"),
                std::string::npos)
          << after;
    }
    const int32_t change = Choose();
    Begin(door, change);
    // Anywhere from the Enter to the end of the move's usual length, more
    // often early on, where the files change.
    const double span = std::chrono::duration<double, std::micro>(moveTime_).count();
    const double u = std::uniform_real_distribution<double>(0.0, 1.0)(random_);
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(span * u * u)));
    kill(door.pid, SIGKILL);
    int status = 0;
    waitpid(door.pid, &status, 0);
    door.exited = true;
    ASSERT_TRUE(WIFSIGNALED(status));

    const AccountFile file = ReadAccountFile(board_);
    ASSERT_EQ(file.size % e2e::kAccountRecordSize, 0u) << "a torn record";
    std::vector<e2e::AccountFileRecord> rest;
    int callerRecords = 0;
    for (const e2e::AccountFileRecord& account : file.accounts) {
      if (account.name == kName) {
        ++callerRecords;
      } else {
        rest.push_back(account);
      }
    }
    ASSERT_LE(callerRecords, 1) << "the record is doubled";
    if (!fresh_ || finished > 0) {
      ASSERT_EQ(callerRecords, 1) << "the record is lost";
    }
    ASSERT_EQ(rest.size(), others_.size()) << "another caller's record is lost or doubled";
    for (std::size_t i = 0; i < rest.size(); ++i) {
      EXPECT_EQ(rest[i].name, others_[i].name);
      EXPECT_EQ(rest[i].balance, others_[i].balance);
    }
    const int64_t stored = callerRecords == 0 ? 0 : BalanceOf(file, kName);
    const bool accountMoved = stored == balance_ + change;
    ASSERT_TRUE(stored == balance_ || accountMoved)
        << "stored " << stored << ", finished moves give " << balance_ << ", under way " << change;

    std::vector<std::string> lines = DoorFileLines(board_);
    ASSERT_EQ(lines.size(), 32u) << "the board's door file is not whole";
    const std::string line16 = lines[15];
    lines[15] = boardWrote[15];
    EXPECT_EQ(lines, boardWrote) << "a door file line other than 16 changed";
    const bool boardMoved = line16 == std::to_string(extra - 60 * int64_t{change});
    ASSERT_TRUE(line16 == std::to_string(extra) || boardMoved)
        << "line 16 is " << line16 << ", finished moves give " << extra << ", under way "
        << -60 * change;
    EXPECT_TRUE(accountMoved || !boardMoved) << "the board's file took a move the account did not";

    // The next start on the node settles the move: it stands where the
    // board took it and is undone where it did not.
    balance_ = static_cast<int32_t>(accountMoved && !boardMoved ? stored - change : stored);
    ++kills_;
    if (accountMoved) ++accountMoved_;
    if (accountMoved && !boardMoved) ++betweenTheFiles_;
  }

  int kills() const { return kills_; }
  int accountMoved() const { return accountMoved_; }
  int betweenTheFiles() const { return betweenTheFiles_; }

 private:
  // A deposit (positive) or a withdrawal (negative) of 1 to 9 minutes; a
  // withdrawal only of what the balance holds.
  int32_t Choose() {
    const int32_t amount = 1 + static_cast<int32_t>(random_() % 9);
    return random_() % 2 == 0 || amount > balance_ ? amount : -amount;
  }

  // Asks for the move and types its amount; gives the moment of the Enter.
  SteadyClock::time_point Begin(e2e::DoorSession& door, int32_t change) {
    e2e::Type(door, change > 0 ? "1" : "2");
    e2e::ReadUntil(door, ") : ");
    e2e::Type(door, std::to_string(change > 0 ? change : -change));
    const SteadyClock::time_point now = SteadyClock::now();
    e2e::Type(door, "\r");
    return now;
  }

  std::mt19937 random_;
  bool fresh_;
  e2e::TestBoard board_;
  std::vector<e2e::AccountFileRecord> others_;  // the other callers' records, in order
  int32_t balance_ = kStartBalance;
  SteadyClock::duration moveTime_ = std::chrono::milliseconds(5);
  int kills_ = 0;
  int accountMoved_ = 0;     // kills after the account took the move
  int betweenTheFiles_ = 0;  // of those, kills before the board's file took it
};

void KillRepeatedly(int times, bool fresh = false) {
  const uint32_t seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  KilledDoor door(seed, fresh);
  for (int i = 0; i < times && !::testing::Test::HasFatalFailure(); ++i) door.Life();
  EXPECT_EQ(door.kills(), times);
  // Where the kills landed, for the record.
  ::testing::Test::RecordProperty("account_moved", door.accountMoved());
  ::testing::Test::RecordProperty("between_the_files", door.betweenTheFiles());
  std::printf(
      "%d kills: %d after the account took the move, %d of them before the board's file did\n",
      door.kills(), door.accountMoved(), door.betweenTheFiles());
}

TEST(KilledDoor, KilledWhileMovingMinutesLeavesWholeFilesAndTrueBalances) { KillRepeatedly(25); }

TEST(KilledDoor, KilledWhileTheFirstMoveMakesTheAccountFile) { KillRepeatedly(15, true); }

TEST(SoakKilledDoor, TwoHundredAndFiftyKills) { KillRepeatedly(250); }

TEST(SoakKilledDoor, TwoHundredKillsAroundTheAccountFilesMaking) { KillRepeatedly(200, true); }

}  // namespace
}  // namespace faults
