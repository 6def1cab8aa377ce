// Looking up and changing accounts in VORTAN.DAT in the door's directory:
// the first match by name, the file made at the first change, free slots
// and torn fragments, busy, unreachable and lockless files, the balance's
// range, and a file another node makes meanwhile.
#include "accounts/account_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "accounts/account_dir_test_fixture.h"
#include "boardfiles/host_files.h"
#include "platform/clock.h"
#include "platform/dos_codes.h"
#include "platform/testing.h"
#include "platform/testing_files.h"
#include "platform/wait.h"
#include "support/file_holder.h"

namespace {

namespace pt = platform::testing;

constexpr uint8_t kReadWriteDenyAll = 0x12;
constexpr uint8_t kReadDenyWrite = 0x20;
constexpr uint8_t kCompatibleReadWrite = 0x02;

class AccountFileTest : public AccountDirTest {
 protected:
  // The record NewAccountRecord gives at the test clock's time.
  static AccountRecord Stamped(std::string_view name, int32_t balance) {
    AccountRecord r = NewAccountRecord();
    r.Name = std::string(name);
    r.Balance = balance;
    return r;
  }
};

void ExpectSameRecord(const AccountRecord& got, const AccountRecord& want) {
  EXPECT_EQ(RecordBytes(got), RecordBytes(want)) << got.Name << " / " << want.Name;
}

TEST_F(AccountFileTest, LookupOfAMissingFileGivesANewRecord) {
  pt::SetTime(14, 7, 9, 50);
  const AccountRecord r = LookupAccount("JOHN SMITH");
  EXPECT_EQ(pt::TakeConsoleOutput(), "\r\n\r\n");
  ExpectSameRecord(r, Stamped("", 0));
  EXPECT_FALSE(Exists("VORTAN.DAT"));
}

TEST_F(AccountFileTest, LookupGivesTheFirstMatchWholeIgnoringCaseAndOuterBlanks) {
  AccountRecord first = FixedTimeAccount("JOHN SMITH", 45);
  first.Hour = 23;
  WriteAccounts({FixedTimeAccount("?old", 1), first, FixedTimeAccount("john smith", 99)});
  const std::string before = Read("VORTAN.DAT");

  ExpectSameRecord(LookupAccount(" john smith"), first);
  EXPECT_EQ(pt::TakeConsoleOutput(), "\r\n\r\n");
  ExpectSameRecord(LookupAccount("MARY"), Stamped("", 0));
  EXPECT_EQ(Read("VORTAN.DAT"), before);
}

TEST_F(AccountFileTest, LookupStopsBeforeATornFragment) {
  WriteAccounts({FixedTimeAccount("ANN", 5), FixedTimeAccount("BOB", 7)}, std::string(20, 'x'));
  EXPECT_EQ(LookupAccount("bob").Balance, 7);
  ExpectSameRecord(LookupAccount("CAROL"), Stamped("", 0));
}

TEST_F(AccountFileTest, LookupOfAFileHeldByAnotherNodeGivesANewRecordAfterTheRetry) {
  WriteAccounts({FixedTimeAccount("ANN", 5)});
  FileHolder holder = HoldFile("VORTAN.DAT", kReadWriteDenyAll);
  ASSERT_EQ(holder.openResult, 0);
  const uint64_t start = platform::MonotonicMs();
  const AccountRecord r = LookupAccount("ANN");
  EXPECT_GE(platform::MonotonicMs() - start, 10000u);
  ReleaseFile(holder);
  EXPECT_EQ(r.Balance, 0);
  EXPECT_EQ(r.Name, "");
  EXPECT_EQ(pt::TakeConsoleOutput(), "\r\n\r\n");
}

TEST_F(AccountFileTest, LookupSharesTheFileWithAnotherReader) {
  WriteAccounts({FixedTimeAccount("ANN", 5)});
  FileHolder holder = HoldFile("VORTAN.DAT", kReadDenyWrite);
  const uint64_t start = platform::MonotonicMs();
  EXPECT_EQ(LookupAccount("ANN").Balance, 5);
  EXPECT_EQ(platform::MonotonicMs(), start);
  ReleaseFile(holder);
}

TEST_F(AccountFileTest, FirstChangeCreatesTheFileWithOneRecord) {
  pt::SetTime(8, 1, 2, 3);
  EXPECT_EQ(AdjustAccount(25, "Jane Caller"), 0);
  EXPECT_EQ(pt::TakeConsoleOutput(), "\r\n\r\n");
  EXPECT_EQ(Read("VORTAN.DAT"), RecordBytes(Stamped("Jane Caller", 25)));
  EXPECT_EQ(LogLines(), std::vector<std::string>{".   Creating a user file"});
}

TEST_F(AccountFileTest, AnEmptyFileGetsRecordZero) {
  Write("VORTAN.DAT", "");
  EXPECT_EQ(AdjustAccount(3, "Jane"), 0);
  EXPECT_EQ(Read("VORTAN.DAT"), RecordBytes(Stamped("Jane", 3)));
  EXPECT_TRUE(LogLines().empty());
}

// A move is checked against the balance stored at the update, under the
// open no other node shares: a withdrawal never takes that below 0 (no
// record counts as 0), a deposit never above the ceiling. A refused one
// writes nothing, not even a new file, and tells the stored balance.
TEST_F(AccountFileTest, AMoveNeverTakesTheStoredBalanceBelowZeroOrAboveTheCeiling) {
  constexpr int32_t kUntouched = 12345;
  struct Case {
    const char* what;
    bool fileThere;
    std::vector<AccountRecord> stored;
    int16_t change;
    uint16_t result;
    int32_t storedAfter;  // the balance AdjustAccount tells
    int32_t ceiling = INT32_MAX;
  } cases[] = {
      {"all of it", true, {FixedTimeAccount("ANN", 30)}, -30, 0, 0},
      {"one more than there is", true, {FixedTimeAccount("ANN", 30)}, -31, kStoredBalanceTooLow, 30},
      {"from nothing", true, {FixedTimeAccount("ANN", 0)}, -1, kStoredBalanceTooLow, 0},
      {"from a debt", true, {FixedTimeAccount("ANN", -5)}, -1, kStoredBalanceTooLow, -5},
      {"a deposit onto a debt", true, {FixedTimeAccount("ANN", -5)}, 10, 0, 5},
      {"without a record", true, {FixedTimeAccount("BOB", 40)}, -1, kStoredBalanceTooLow, 0},
      {"from an empty file", true, {}, -3, kStoredBalanceTooLow, 0},
      {"without a file", false, {}, -3, kStoredBalanceTooLow, 0},
      {"up to the ceiling", true, {FixedTimeAccount("ANN", 30)}, 30, 0, 60, 60},
      {"one past the ceiling", true, {FixedTimeAccount("ANN", 30)}, 31, kStoredBalanceTooHigh, 30, 60},
      {"another node filled it", true, {FixedTimeAccount("ANN", 55)}, 55, kStoredBalanceTooHigh, 55, 60},
      {"above the ceiling already", true, {FixedTimeAccount("ANN", 75)}, 1, kStoredBalanceTooHigh, 75, 60},
      {"a withdrawal above the ceiling", true, {FixedTimeAccount("ANN", 75)}, -10, 0, 65, 60},
      {"a new record past it", true, {FixedTimeAccount("BOB", 40)}, 61, kStoredBalanceTooHigh, 0, 60},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(HostPath("VORTAN.DAT"));
    if (c.fileThere) WriteAccounts(c.stored);
    const std::string before = c.fileThere ? Read("VORTAN.DAT") : "";
    const std::size_t logged = LogLines().size();
    int32_t told = kUntouched;
    EXPECT_EQ(AdjustAccount(c.change, "ann", &told, c.ceiling), c.result) << c.what;
    EXPECT_EQ(told, c.storedAfter) << c.what;
    EXPECT_EQ(pt::TakeConsoleOutput(), "\r\n\r\n") << c.what;
    EXPECT_EQ(LogLines().size(), logged) << c.what;
    if (c.result != 0) {
      EXPECT_EQ(Exists("VORTAN.DAT"), c.fileThere) << c.what;
      if (c.fileThere) {
        EXPECT_EQ(Read("VORTAN.DAT"), before) << c.what;
      }
    } else {
      EXPECT_EQ(LookupAccount("ANN").Balance, c.storedAfter) << c.what;
      pt::TakeConsoleOutput();
    }
  }
}

// Two nodes that looked up the same 30 minutes both withdraw them: the
// second finds them gone.
TEST_F(AccountFileTest, TheSameMinutesAreWithdrawnOnce) {
  WriteAccounts({FixedTimeAccount("ANN", 30)});
  int32_t told = -1;
  EXPECT_EQ(AdjustAccount(-30, "ANN", &told), 0);
  EXPECT_EQ(told, 0);
  EXPECT_EQ(AdjustAccount(-30, "ANN", &told), kStoredBalanceTooLow);
  EXPECT_EQ(told, 0);
  EXPECT_EQ(ReadAccounts().at(0).Balance, 0);
}

// Taking back a deposit that another node has withdrawn meanwhile still
// takes it out of the account: those minutes never left the call.
TEST_F(AccountFileTest, TakingADepositBackIsNotAWithdrawal) {
  WriteAccounts({FixedTimeAccount("ANN", 0)});
  EXPECT_EQ(AdjustAccountQuietly(-20, "ANN"), 0);
  EXPECT_EQ(ReadAccounts().at(0).Balance, -20);
  EXPECT_EQ(pt::TakeConsoleOutput(), "");
}

TEST(StoredBalanceRefused, IsNeitherBusyNorACodeOfTheSystem) {
  for (uint16_t refused : {kStoredBalanceTooLow, kStoredBalanceTooHigh}) {
    EXPECT_FALSE(AccountFileBusy(refused));
    for (uint16_t code : {platform::kAccessDenied, platform::kFileNotFound,
                          platform::kNetworkRequestUnsupported, platform::kRangeCheckError,
                          platform::kCriticalGeneralFailure, platform::kCriticalSharingViolation}) {
      EXPECT_NE(refused, code);
    }
    EXPECT_GT(refused, 255) << "above every DOS and run-time code";
  }
  EXPECT_NE(kStoredBalanceTooLow, kStoredBalanceTooHigh);
}

TEST_F(AccountFileTest, ChangeAddsToTheFirstMatchAndKeepsItsStoredName) {
  const AccountRecord other = FixedTimeAccount("OTHER", 3);
  const AccountRecord twin = FixedTimeAccount("john smith", 99);
  WriteAccounts({other, FixedTimeAccount("JOHN SMITH", 45), twin});
  pt::SetTime(16, 30, 0);

  EXPECT_EQ(AdjustAccount(10, " john smith "), 0);
  std::vector<AccountRecord> records = ReadAccounts();
  ASSERT_EQ(records.size(), 3u);
  ExpectSameRecord(records[0], other);
  ExpectSameRecord(records[1], Stamped("JOHN SMITH", 55));
  ExpectSameRecord(records[2], twin);

  // A withdrawal of everything leaves the record in place at 0.
  EXPECT_EQ(AdjustAccount(-55, "John Smith"), 0);
  records = ReadAccounts();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].Balance, 0);
  EXPECT_EQ(records[1].Name, "JOHN SMITH");
}

TEST_F(AccountFileTest, ANewCallerTakesTheFirstFreeSlot) {
  WriteAccounts({FixedTimeAccount("ANN", 1), FixedTimeAccount("BOB", 2),
                 FixedTimeAccount("?old", 3), FixedTimeAccount("?older", 4)});
  EXPECT_EQ(AdjustAccount(12, "CAROL"), 0);
  const std::vector<AccountRecord> records = ReadAccounts();
  ASSERT_EQ(records.size(), 4u);
  ExpectSameRecord(records[2], Stamped("CAROL", 12));
  EXPECT_EQ(records[3].Name, "?older");
}

// " ?X" may hold an account (its first character is a blank), but it must
// not find the free slot "?X": minutes put there would go to the next new
// caller, who takes the slot over.
TEST_F(AccountFileTest, ANameThatTrimsToAFreeSlotsNameNeverFindsTheSlot) {
  WriteAccounts({FixedTimeAccount("ANN", 1), FixedTimeAccount("?X", 0)});
  ExpectSameRecord(LookupAccount(" ?X"), Stamped("", 0));
  EXPECT_EQ(AdjustAccount(5, " ?X"), 0);
  EXPECT_EQ(AdjustAccount(3, "BOB"), 0);
  const std::vector<AccountRecord> records = ReadAccounts();
  ASSERT_EQ(records.size(), 3u);
  ExpectSameRecord(records[1], Stamped(" ?X", 5));
  ExpectSameRecord(records[2], Stamped("BOB", 3));
  EXPECT_EQ(LookupAccount(" ?x").Balance, 5);
}

TEST_F(AccountFileTest, ANewRecordGoesOverATornFragment) {
  WriteAccounts({FixedTimeAccount("ANN", 1), FixedTimeAccount("BOB", 2)}, std::string(50, '\xff'));
  EXPECT_EQ(AdjustAccount(7, "BOB"), 0);  // a match before the fragment still works
  EXPECT_EQ(AdjustAccount(12, "CAROL"), 0);
  const std::vector<AccountRecord> records = ReadAccounts();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].Balance, 9);
  ExpectSameRecord(records[2], Stamped("CAROL", 12));
}

TEST_F(AccountFileTest, AThirtyCharacterNameIsStoredAndMatchedWhole) {
  const std::string name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
  ASSERT_EQ(name.size(), 30u);
  EXPECT_EQ(AdjustAccount(4, name), 0);
  EXPECT_EQ(AdjustAccount(4, name), 0);
  EXPECT_EQ(AdjustAccount(1, name.substr(0, 29)), 0);  // a different caller
  const std::vector<AccountRecord> records = ReadAccounts();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Name, name);
  EXPECT_EQ(records[0].Balance, 8);
  EXPECT_EQ(LookupAccount(name).Balance, 8);
}

TEST_F(AccountFileTest, QuietChangeShowsNothing) {
  EXPECT_EQ(AdjustAccountQuietly(5, "ANN"), 0);
  EXPECT_EQ(pt::TakeConsoleOutput(), "");
  EXPECT_EQ(ReadAccounts().at(0).Balance, 5);
}

// Another node holding the file in any way keeps the update out; after the
// retry period the result says busy and the file is as it was.
TEST_F(AccountFileTest, AFileBusyPastTheRetryIsLeftAlone) {
  for (uint8_t mode : {kReadWriteDenyAll, kReadDenyWrite, kCompatibleReadWrite}) {
    WriteAccounts({FixedTimeAccount("ANN", 5)});
    const std::string before = Read("VORTAN.DAT");
    FileHolder holder = HoldFile("VORTAN.DAT", mode);
    ASSERT_EQ(holder.openResult, 0);
    const uint64_t start = platform::MonotonicMs();
    const uint16_t result = AdjustAccount(10, "ANN");
    EXPECT_GE(platform::MonotonicMs() - start, 10000u);
    ReleaseFile(holder);
    EXPECT_NE(result, 0) << int{mode};
    EXPECT_TRUE(AccountFileBusy(result)) << result;
    EXPECT_EQ(Read("VORTAN.DAT"), before);
    EXPECT_EQ(pt::TakeConsoleOutput(), "\r\n\r\n");
  }
}

TEST_F(AccountFileTest, AFileFreedWithinTheRetryIsUpdated) {
  WriteAccounts({FixedTimeAccount("ANN", 5)});
  FileHolder holder = HoldFile("VORTAN.DAT", kReadWriteDenyAll);
  pt::AtMs(platform::MonotonicMs() + 3000, ReleaseFileAction, &holder);
  EXPECT_EQ(AdjustAccount(10, "ANN"), 0);
  ReleaseFile(holder);
  EXPECT_EQ(ReadAccounts().at(0).Balance, 15);
}

// Two nodes making the first change at once: the other node opens the new
// file between this node's create and its claim, and holds it for a while.
TEST_F(AccountFileTest, AFirstChangeThatMeetsAnotherNodeInTheNewFileWaitsForIt) {
  FileHolder holder;
  pt::AfterExclusiveCreate("VORTAN.DAT", [&] {
    holder = HoldFile("VORTAN.DAT", kCompatibleReadWrite);
    pt::AtMs(platform::MonotonicMs() + 2000, ReleaseFileAction, &holder);
  });
  EXPECT_EQ(AdjustAccount(25, "Jane Caller"), 0);
  ReleaseFile(holder);
  EXPECT_EQ(holder.openResult, 0);
  const std::vector<AccountRecord> stored = ReadAccounts();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].Name, "Jane Caller");
  EXPECT_EQ(stored[0].Balance, 25);
}

// Only the critical-error codes: 5 from the update's compatibility open is a
// plain denial, never another node's hold.
TEST(AccountFileBusy, OnlyTheCriticalErrorsAreBusy) {
  for (uint32_t code = 0; code <= 0xFFFF; ++code) {
    // kCriticalGeneralFailure, kCriticalSharingViolation
    const bool busy = code == 162 || code == 163;
    ASSERT_EQ(AccountFileBusy(static_cast<uint16_t>(code)), busy) << code;
  }
}

TEST_F(AccountFileTest, AFileThatCannotBeOpenedIsNeitherCreatedNorEmptied) {
  MakeDirectory("VORTAN.DAT");  // opens give "access denied"
  uint16_t result = AdjustAccount(10, "ANN");
  EXPECT_NE(result, 0);
  EXPECT_FALSE(AccountFileBusy(result));
  EXPECT_TRUE(std::filesystem::is_directory(HostPath("VORTAN.DAT")));
  std::filesystem::remove(HostPath("VORTAN.DAT"));

  WriteAccounts({FixedTimeAccount("ANN", 5)});
  const std::string before = Read("VORTAN.DAT");
  pt::MountWithoutLocks(true);
  result = AdjustAccount(10, "ANN");
  pt::MountWithoutLocks(false);
  EXPECT_EQ(result, platform::kNetworkRequestUnsupported);
  EXPECT_FALSE(AccountFileBusy(result));
  EXPECT_EQ(Read("VORTAN.DAT"), before);
  EXPECT_TRUE(LogLines().empty());
}

// The first move on a mount without locks gives 50 as every later one does
// (the bank cannot be reached), and makes no VORTAN.DAT, not even an empty one.
TEST_F(AccountFileTest, TheFirstMoveOnAMountWithoutLocksMakesNoFile) {
  // The log is elsewhere, on a mount that holds locks: its line about the
  // new file is written, and then VORTAN.DAT's mount is the one without.
  pt::AfterWrite("VORTAN.LOG", [] { pt::MountWithoutLocks(true); });
  const uint16_t result = AdjustAccount(10, "ANN");
  pt::MountWithoutLocks(false);
  EXPECT_EQ(result, platform::kNetworkRequestUnsupported);
  EXPECT_FALSE(AccountFileBusy(result));
  EXPECT_FALSE(Exists("VORTAN.DAT"));
}

TEST_F(AccountFileTest, ABalanceNeverLeavesTheSignedRange) {
  const int32_t top = std::numeric_limits<int32_t>::max();
  const int32_t bottom = std::numeric_limits<int32_t>::min();
  WriteAccounts({FixedTimeAccount("RICH", top - 1), FixedTimeAccount("POOR", bottom + 1)});
  const std::string before = Read("VORTAN.DAT");
  // Below 0 only a change taken back can go; a withdrawal stops at 0.
  EXPECT_EQ(AdjustAccount(2, "RICH"), platform::kRangeCheckError);
  EXPECT_EQ(AdjustAccountQuietly(-2, "POOR"), platform::kRangeCheckError);
  EXPECT_EQ(Read("VORTAN.DAT"), before);
  EXPECT_EQ(AdjustAccount(1, "RICH"), 0);
  EXPECT_EQ(AdjustAccountQuietly(-1, "POOR"), 0);
  EXPECT_EQ(ReadAccounts().at(0).Balance, top);
  EXPECT_EQ(ReadAccounts().at(1).Balance, bottom);
}

// Another node makes the file between this node's open (file not found)
// and its create. The create-new finds it and opens it: the other node's
// record stays. The hook makes the file at the n-th platform call, for
// every n over the update, so every moment of the race is met once.
struct OtherNode {
  int callsLeft = 0;
  std::string path;
  bool made = false;
};
OtherNode Other;

void OtherNodeCreates() {
  if (Other.made || --Other.callsLeft > 0) return;
  Other.made = true;
  if (std::filesystem::exists(Other.path)) return;  // its create-new would find ours
  EXPECT_TRUE(boardfiles::WriteHostFile(Other.path, RecordBytes(FixedTimeAccount("OTHER", 7))));
}

TEST_F(AccountFileTest, AFileAnotherNodeCreatedMeanwhileIsOpenedNotEmptied) {
  int raced = 0;  // the other node came between the open and the create
  for (int n = 1; n <= 60; ++n) {
    std::filesystem::remove(HostPath("VORTAN.DAT"));
    Other = OtherNode{n, HostPath("VORTAN.DAT")};
    const std::size_t logged = LogLines().size();
    platform::SetServiceHook(OtherNodeCreates);
    const uint16_t result = AdjustAccount(12, "ANN");
    platform::SetServiceHook(nullptr);
    const bool createTried = LogLines().size() > logged;
    ASSERT_EQ(result, 0) << "call " << n;
    const std::vector<AccountRecord> records = ReadAccounts();
    const bool otherFirst = !records.empty() && records[0].Name == "OTHER";
    if (otherFirst) {
      ASSERT_EQ(records.size(), 2u) << "call " << n;
      EXPECT_EQ(records[0].Balance, 7);
      EXPECT_EQ(records[1].Name, "ANN");
      if (createTried) ++raced;
    } else {
      ASSERT_EQ(records.size(), 1u) << "call " << n;
      EXPECT_EQ(records[0].Name, "ANN");
    }
    EXPECT_EQ(records.back().Balance, 12);
  }
  EXPECT_GT(raced, 0);
}

}  // namespace
