// What a move makes durable, and in which order, as its system calls show
// it: the new door file and its entry in the working directory before the
// record of the move, the record before the account, the account before
// the door file's rename, and the board's directory after the rename (or,
// where the door file is rewritten in place, the door file after its
// write). A file the move makes has its directory committed after its
// create. A power cut anywhere then leaves what a kill there would.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <cstdio>
#include <string>
#include <vector>

#include "board/board_layout.h"
#include "fault_support.h"
#include "syscall_kill.h"

namespace faults {
namespace {

constexpr char kName[] = "DURABLE CALLER";

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The index of the first call from `from` on of `number` whose descriptor
// names a file ending in `file` (or, with `leaf`, whose name is `leaf`);
// -1 when there is none.
int Find(const std::vector<TracedCall>& calls, int from, long number, const std::string& file,
         const std::string& leaf = "") {
  for (int i = std::max(from, 0); i < static_cast<int>(calls.size()); ++i) {
    const TracedCall& call = calls[static_cast<std::size_t>(i)];
    if (call.number != number) continue;
    if (!file.empty() && !EndsWith(call.file, file)) continue;
    if (!leaf.empty() && call.leaf != leaf) continue;
    return i;
  }
  return -1;
}

struct Traced {
  std::vector<TracedCall> calls;
  bool ok = false;
};

class DurableMove : public ::testing::Test {
 protected:
  void SetUp() override { board = e2e::MakeBoard(); }
  void TearDown() override { e2e::RemoveBoard(board); }

  // A deposit of 5 minutes, traced from the Enter to its log line.
  Traced Deposit() {
    Traced traced;
    e2e::DoorSession door;
    e2e::DoorSetup setup;
    setup.caller = e2e::RemoteCaller(board, kName, 60);
    e2e::StartDoor(board, setup, door);
    e2e::ReadUntil(door, "Enter Option: ");
    e2e::Type(door, "1");
    e2e::ReadUntil(door, ") : ");
    e2e::Type(door, "5");
    e2e::ReadUntil(door, "5");
    std::string error;
    if (!StopForTracing(door.pid, error)) {
      ADD_FAILURE() << error;
      return traced;
    }
    e2e::Type(door, "\r");
    traced.calls = TraceSystemCalls(door.pid, StepStart{}, [&] {
      return LogHas(board, ".   Deposited 5 minutes");
    }, error);
    EXPECT_EQ(error, "");
    e2e::Type(door, "q");
    EXPECT_EQ(e2e::WaitForExit(door), 0);
    EXPECT_TRUE(LogHas(board, ".   Deposited 5 minutes"));
    traced.ok = error.empty();
    return traced;
  }

  e2e::TestBoard board;
};

// Each step's index in the trace, which must rise.
void ExpectInOrder(const std::vector<std::pair<const char*, int>>& steps) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_GE(steps[i].second, 0) << steps[i].first << " is not in the trace";
    if (i > 0) {
      EXPECT_GT(steps[i].second, steps[i - 1].second)
          << steps[i].first << " comes before " << steps[i - 1].first;
    }
  }
}

TEST_F(DurableMove, EachFileIsDurableBeforeTheNextStepTrustsIt) {
  StoreAccounts(board, {Account(kName, 20)});
  const Traced traced = Deposit();
  ASSERT_TRUE(traced.ok);
  const std::vector<TracedCall>& calls = traced.calls;
  const std::string work = "/SFDOORS.$$$/00000001.001";
  const int newFile = Find(calls, 0, SYS_fdatasync, work);
  const int newEntry = Find(calls, newFile, SYS_fsync, "/SFDOORS.$$$");
  const int recordMade = Find(calls, 0, SYS_openat, "", "VORTAN.001");
  const int recordEntry = Find(calls, recordMade, SYS_fsync, "/DOOR");
  const int record = Find(calls, newEntry, SYS_pwrite64, "/VORTAN.001");
  const int recordDurable = Find(calls, record, SYS_fdatasync, "/VORTAN.001");
  const int account = Find(calls, recordDurable, SYS_pwrite64, "/VORTAN.DAT");
  const int accountDurable = Find(calls, account, SYS_fdatasync, "/VORTAN.DAT");
  int rename = -1;
  for (int i = accountDurable; i >= 0 && i < static_cast<int>(calls.size()); ++i) {
    if (calls[static_cast<std::size_t>(i)].number == SYS_renameat &&
        calls[static_cast<std::size_t>(i)].leaf == "00000001.001" &&
        calls[static_cast<std::size_t>(i)].to == "SFDOORS.DAT") {
      rename = i;
      break;
    }
  }
  const int renameDurable = Find(calls, rename, SYS_fsync, "/NODE1");
  ExpectInOrder({{"the record file's create", recordMade},
                 {"the door's directory committed", recordEntry},
                 {"the new door file committed", newFile},
                 {"its entry committed", newEntry},
                 {"the record written", record},
                 {"the record committed", recordDurable},
                 {"the account written", account},
                 {"the account committed", accountDurable},
                 {"the rename", rename},
                 {"the board's directory committed", renameDurable}});
  // Nothing is written to VORTAN.DAT before the record is durable.
  EXPECT_EQ(Find(calls, 0, SYS_pwrite64, "/VORTAN.DAT"), account);
}

// A new account file is made with its entry committed before the account
// is written into it.
TEST_F(DurableMove, ANewAccountFilesEntryIsDurableBeforeTheAccount) {
  std::remove(board::AccountFile(board.root).c_str());
  const Traced traced = Deposit();
  ASSERT_TRUE(traced.ok);
  const int made = Find(traced.calls, 0, SYS_openat, "", "VORTAN.DAT");
  const int entry = Find(traced.calls, made, SYS_fsync, "/DOOR");
  const int account = Find(traced.calls, 0, SYS_pwrite64, "/VORTAN.DAT");
  const int accountDurable = Find(traced.calls, account, SYS_fdatasync, "/VORTAN.DAT");
  ExpectInOrder({{"VORTAN.DAT made", made},
                 {"its entry committed", entry},
                 {"the account written", account},
                 {"the account committed", accountDurable}});
}

// Where the door file is rewritten in place (something not the door's own
// under the working name), the door file is committed after its write,
// and the record's clear too, since nothing else would tell.
TEST_F(DurableMove, ADoorFileRewrittenInPlaceIsCommittedAfterItsWrite) {
  StoreAccounts(board, {Account(kName, 20)});
  ASSERT_EQ(mkfifo(BoardPath(board, "NODE1/SFDOORS.$$$").c_str(), 0600), 0);
  const Traced traced = Deposit();
  ASSERT_TRUE(traced.ok);
  const int accountDurable = Find(traced.calls, 0, SYS_fdatasync, "/VORTAN.DAT");
  const int rewrite = Find(traced.calls, accountDurable, SYS_pwrite64, "/NODE1/SFDOORS.DAT");
  const int rewriteDurable = Find(traced.calls, rewrite, SYS_fdatasync, "/NODE1/SFDOORS.DAT");
  const int cleared = Find(traced.calls, rewriteDurable, SYS_pwrite64, "/VORTAN.001");
  const int clearDurable = Find(traced.calls, cleared, SYS_fdatasync, "/VORTAN.001");
  ExpectInOrder({{"the account committed", accountDurable},
                 {"the door file rewritten", rewrite},
                 {"the door file committed", rewriteDurable},
                 {"the record cleared", cleared},
                 {"the clear committed", clearDurable}});
}

}  // namespace
}  // namespace faults
