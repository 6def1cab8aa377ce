// vortan-admin killed all through a change of many records, a new program
// for each kill: each is let through one more of the system calls that
// change files than the one before (a kill at any other call leaves the
// same files), from its first look at the working directory beside the
// bank to its end. The change is a purge of 400 of 500 accounts, an
// import of 300 accounts into 20 free slots and the end, and a restore of
// a backup of 301 accounts over the 500. After every kill
// VORTAN.DAT is the bank as it was or the whole changed one, whole records
// only: a door that opens it next moves minutes on it as on any bank, and
// the next vortan-admin check finds no fault and says what it removed of
// the change cut short, after which nothing of it is left. And a real
// SIGKILL inside the one large write of a big purge and a big import.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "admin_process.h"
#include "board/board_layout.h"
#include "boardfiles/host_files.h"
#include "fault_support.h"
#include "syscall_kill.h"

namespace faults {
namespace {

namespace fs = std::filesystem;

constexpr char kKeeper[] = "KEEPER";  // a caller whose account no change touches
constexpr int kOld = 400;             // accounts the purge takes
constexpr int kRecent = 99;
constexpr int kFreeSlots = 20;
constexpr int kRows = 300;
constexpr int kMostCalls = 200;  // far beyond a change's; the test is lost past it
constexpr int kLostAfterMs = 30000;

// The bank each change starts from, and what the whole change leaves.
struct ChangeCase {
  const char* what;
  std::vector<e2e::AccountFileRecord> start;
  std::vector<std::string> args;  // the command after --bank and --log
  // Whether `now` is the whole change of `start`, given what it holds.
  bool (*whole)(const std::vector<e2e::AccountFileRecord>& start,
                const std::vector<e2e::AccountFileRecord>& now);
};

e2e::AccountFileRecord Dated(const std::string& name, int32_t balance, uint16_t year) {
  e2e::AccountFileRecord account = Account(name, balance);
  account.year = year;
  return account;
}

bool Same(const e2e::AccountFileRecord& a, const e2e::AccountFileRecord& b) {
  return a.name == b.name && a.balance == b.balance && a.year == b.year && a.month == b.month &&
         a.day == b.day && a.hour == b.hour && a.minute == b.minute && a.second == b.second;
}

// Every old account a free slot, every other record as it was.
bool WholePurge(const std::vector<e2e::AccountFileRecord>& start,
                const std::vector<e2e::AccountFileRecord>& now) {
  if (now.size() != start.size()) return false;
  for (std::size_t i = 0; i < start.size(); ++i) {
    const bool old = start[i].year == 2020;
    if (old ? now[i].name != "?" + start[i].name || now[i].balance != 0 : !Same(now[i], start[i])) {
      return false;
    }
  }
  return true;
}

std::string RowName(int i) { return "IMPORTED " + std::to_string(i); }

// The free slots taken by the first rows in order, the rest at the end;
// every account of the start as it was.
bool WholeImport(const std::vector<e2e::AccountFileRecord>& start,
                 const std::vector<e2e::AccountFileRecord>& now) {
  if (now.size() != start.size() + kRows - kFreeSlots) return false;
  int row = 0;
  for (std::size_t i = 0; i < now.size(); ++i) {
    const bool free = i < start.size() && start[i].name[0] == '?';
    if (i < start.size() && !free) {
      if (!Same(now[i], start[i])) return false;
    } else if (now[i].name != RowName(row++) || now[i].balance != 7) {
      return false;
    }
  }
  return row == kRows;
}

// The backup that restore takes back: 300 accounts, every one recent.
std::vector<e2e::AccountFileRecord> RestoredBank() {
  std::vector<e2e::AccountFileRecord> accounts;
  for (int i = 0; i < kRows; ++i) accounts.push_back(Dated("RESTORED " + std::to_string(i), 9, 2026));
  accounts.push_back(Dated(kKeeper, 10, 2026));
  return accounts;
}

// The bank the backup holds, whatever it held before.
bool WholeRestore(const std::vector<e2e::AccountFileRecord>&,
                  const std::vector<e2e::AccountFileRecord>& now) {
  const std::vector<e2e::AccountFileRecord> restored = RestoredBank();
  if (now.size() != restored.size()) return false;
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (!Same(now[i], restored[i])) return false;
  }
  return true;
}

class KilledAdmin : public ::testing::Test {
 protected:
  void SetUp() override { board = e2e::MakeBoard(); }
  void TearDown() override { e2e::RemoveBoard(board); }

  std::string Dir() const { return board::DoorDirectory(board.root); }
  std::string Working() const { return Dir() + "/VORTAN.$$$"; }

  // Starts vortan-admin with `args` on the bank while another node holds
  // it, stops it in its wait and traces it, then lets the other node go.
  pid_t StartHeldAndTraced(const std::vector<std::string>& args, std::string& error) {
    HeldFile held;
    Hold(held, board::AccountFile(board.root), kCompatReadWrite);
    std::vector<std::string> all = {"--bank", Dir(), "--log", board::DoorLogFile(board.root)};
    all.insert(all.end(), args.begin(), args.end());
    const pid_t pid = e2e::StartAdmin(all, board.root + "/admin.out", board.root + "/admin.err");
    EXPECT_TRUE(SleepsInAWait(pid, kLostAfterMs)) << "the admin program never waited";
    if (!StopForTracing(pid, error)) return pid;
    held.Release();
    return pid;
  }

  // A door's deposit of 5 minutes for kKeeper.
  void KeeperDeposits() {
    e2e::DoorSession door;
    e2e::DoorSetup setup;
    setup.caller = e2e::RemoteCaller(board, kKeeper, 60);
    e2e::StartDoor(board, setup, door);
    e2e::ReadUntil(door, "Enter Option: ");
    e2e::Type(door, "1");
    e2e::ReadUntil(door, ") : ");
    e2e::Type(door, "5\r");
    e2e::ReadUntil(door, "Enter Option: ");
    e2e::Type(door, "Q");
    EXPECT_EQ(e2e::WaitForExit(door), 0);
  }

  // The bank after a kill: the old one or the whole new one, then a door's
  // move on it, then check. Gives whether the change had stood.
  bool CheckAfterKill(const ChangeCase& c, int32_t keeperBefore) {
    const AccountFile killed = ReadAccountFile(board);
    EXPECT_EQ(killed.size % e2e::kAccountRecordSize, 0u) << "a torn record";
    const bool old = killed.accounts.size() == c.start.size() &&
                     [&] {
                       for (std::size_t i = 0; i < c.start.size(); ++i) {
                         if (!Same(killed.accounts[i], c.start[i])) return false;
                       }
                       return true;
                     }();
    const bool changed = c.whole(c.start, killed.accounts);
    EXPECT_TRUE(old || changed) << "neither the old bank nor the whole change";

    KeeperDeposits();
    const AccountFile moved = ReadAccountFile(board);
    EXPECT_EQ(BalanceOf(moved, kKeeper), keeperBefore + 5);

    const bool leftOver = fs::exists(Working() + "/VORTAN.$$$");
    const std::string out = board.root + "/check.out";
    EXPECT_EQ(e2e::RunAdmin({"--bank", Dir(), "check"}, out), 0);
    const std::string said = boardfiles::ReadHostFile(out);
    EXPECT_NE(said.find("no faults"), std::string::npos) << said;
    EXPECT_EQ(said.find("settled: a change cut short") != std::string::npos, leftOver) << said;
    EXPECT_FALSE(fs::exists(Working())) << "what the change left is there after check";
    return changed;
  }

  e2e::TestBoard board;
};

std::vector<ChangeCase> Cases() {
  std::vector<e2e::AccountFileRecord> purgeStart;
  for (int i = 0; i < kOld + kRecent; ++i) {
    purgeStart.push_back(Dated("CALLER " + std::to_string(i), i, i < kOld ? 2020 : 2026));
  }
  purgeStart.push_back(Dated(kKeeper, 10, 2026));
  std::vector<e2e::AccountFileRecord> importStart;
  for (int i = 0; i < kOld + kRecent; ++i) {
    importStart.push_back(Dated((i % 25 == 0 ? "?GONE " : "CALLER ") + std::to_string(i), 3, 2026));
  }
  importStart.push_back(Dated(kKeeper, 10, 2026));
  return {
      {"a purge", purgeStart, {"purge", "--unused-days", "365"}, WholePurge},
      {"an import", importStart, {"import", "IN.CSV"}, WholeImport},
      {"a restore", purgeStart, {"restore", "BANK.BAK"}, WholeRestore},
  };
}

TEST_F(KilledAdmin, TheBankIsTheOldOrTheWholeChangedOneAtEveryCall) {
  std::string csv = "name,balance,last_change\n";
  for (int i = 0; i < kRows; ++i) csv += RowName(i) + ",7,2026-07-03 09:05:30\n";
  ASSERT_TRUE(boardfiles::WriteHostFile(Dir() + "/IN.CSV", csv));
  std::string backup;
  for (const e2e::AccountFileRecord& account : RestoredBank()) backup += e2e::AccountFileBytes(account);
  ASSERT_TRUE(boardfiles::WriteHostFile(board.root + "/BANK.BAK", backup));
  for (ChangeCase c : Cases()) {
    SCOPED_TRACE(c.what);
    if (c.args[0] == "import") c.args[1] = Dir() + "/IN.CSV";
    if (c.args[0] == "restore") c.args[1] = board.root + "/BANK.BAK";
    int kills = 0;
    int stood = 0;
    bool over = false;
    for (int pass = 0; !over && pass < kMostCalls; ++pass) {
      SCOPED_TRACE("killed after " + std::to_string(pass) + " calls that change files");
      StoreAccounts(board, c.start);
      fs::remove_all(Working());
      std::error_code ignored;
      fs::remove(board::DoorLogFile(board.root), ignored);
      std::string error;
      const pid_t pid = StartHeldAndTraced(c.args, error);
      if (!error.empty()) {
        e2e::WaitForAdmin(pid);
        if (pass == 0) GTEST_SKIP() << error << " (this host does not let a test trace its child)";
        FAIL() << error;
      }
      const TracedKill end = KillAtSystemCall(
          pid, {{"VORTAN.$$$"}, {"admin.out", "admin.err"}}, pass, [] { return false; });
      // Let through every call of the change, the program ends on its own.
      over = !end.killed;
      ASSERT_TRUE(end.error.empty() || (over && end.started)) << end.error;
      ASSERT_TRUE(end.started) << "the change never began";
      if (end.killed) ++kills;
      if (CheckAfterKill(c, 10) && end.killed) ++stood;
      if (::testing::Test::HasFailure()) break;
    }
    EXPECT_TRUE(over) << "the change never ended";
    EXPECT_GT(stood, 0) << "no kill fell after the change stood";
    EXPECT_LT(stood, kills) << "no kill fell before the change stood";
    std::printf("%s: %d kills, %d after the change stood\n", c.what, kills, stood);
  }
}

// A real SIGKILL while the kernel copies the one large write of a change,
// at several delays into it: a kill there cuts a write short at any page.
// A purge of 300,000 accounts (a 15 MB write) and an import of 200,000
// into 100,000 (10 MB). The bank still is the old one or the whole change,
// without a torn tail, and check finds nothing wrong.
TEST_F(KilledAdmin, AKillInsideTheLargeWriteOfABigChangeLeavesTheBankWhole) {
  struct BigCase {
    const char* what;
    std::vector<e2e::AccountFileRecord> start;
    std::vector<std::string> args;
    std::size_t changedSize;  // records after the whole change
    std::function<bool(std::size_t i, const e2e::AccountFileRecord& now)> changed;
  };
  std::vector<e2e::AccountFileRecord> purgeStart, importStart;
  for (int i = 0; i < 300000; ++i) {
    purgeStart.push_back(Dated("CALLER " + std::to_string(i), i % 100, i % 2 == 0 ? 2020 : 2026));
  }
  importStart.assign(purgeStart.begin(), purgeStart.begin() + 100000);
  std::string csv = "name,balance,last_change\n";
  for (int i = 0; i < 200000; ++i) csv += RowName(i) + ",7,2026-07-03 09:05:30\n";
  ASSERT_TRUE(boardfiles::WriteHostFile(Dir() + "/BIG.CSV", csv));
  const BigCase cases[] = {
      {"a purge", purgeStart, {"purge", "--unused-days", "365"}, purgeStart.size(),
       [&](std::size_t i, const e2e::AccountFileRecord& now) {
         return purgeStart[i].year == 2020 ? now.name == "?" + purgeStart[i].name
                                           : Same(now, purgeStart[i]);
       }},
      {"an import", importStart, {"import", Dir() + "/BIG.CSV"}, 300000,
       [&](std::size_t i, const e2e::AccountFileRecord& now) {
         return i < importStart.size() ? Same(now, importStart[i])
                                       : now.name == RowName(static_cast<int>(i - importStart.size()));
       }},
  };
  for (const BigCase& c : cases) {
    for (int delayUs : {0, 100, 300, 1000, 3000, 10000}) {
      SCOPED_TRACE(std::string(c.what) + ", killed " + std::to_string(delayUs) +
                   " us into its write");
      StoreAccounts(board, c.start);
      fs::remove_all(Working());
      std::string error;
      const pid_t pid = StartHeldAndTraced(c.args, error);
      if (!error.empty()) {
        e2e::WaitForAdmin(pid);
        GTEST_SKIP() << error << " (this host does not let a test trace its child)";
      }
      const KillInWrite end = KillDuringLargeWrite(pid, 1 << 20, delayUs);
      ASSERT_TRUE(end.reached) << end.error;
      ASSERT_TRUE(end.killed);
      const AccountFile killed = ReadAccountFile(board);
      ASSERT_EQ(killed.size % e2e::kAccountRecordSize, 0u) << "a torn tail";
      bool old = killed.accounts.size() == c.start.size();
      for (std::size_t i = 0; old && i < c.start.size(); ++i) old = Same(killed.accounts[i], c.start[i]);
      bool whole = killed.accounts.size() == c.changedSize;
      for (std::size_t i = 0; whole && i < c.changedSize; ++i) whole = c.changed(i, killed.accounts[i]);
      EXPECT_TRUE(old || whole) << "neither the old bank nor the whole change: "
                                << killed.accounts.size() << " records";
      const std::string out = board.root + "/check.out";
      EXPECT_EQ(e2e::RunAdmin({"--bank", Dir(), "check"}, out), 0)
          << boardfiles::ReadHostFile(out);
      EXPECT_FALSE(fs::exists(Working()));
    }
  }
}

}  // namespace
}  // namespace faults
