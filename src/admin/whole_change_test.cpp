// A change of many records is written as a new bank beside VORTAN.DAT and
// renamed onto it: a disk that fills while it is written leaves the bank
// and its directory as they were; where no new file can be made the
// change is refused; what a change cut short left is removed by the next
// command, and check says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "admin/admin_test_fixture.h"
#include "platform/testing_files.h"
#include "support/host_files.h"

namespace {

namespace pt = platform::testing;
namespace fs = std::filesystem;

class WholeChangeTest : public AdminTest {
 protected:
  void SetUp() override {
    AdminTest::SetUp();
    std::vector<AccountRecord> accounts;
    for (int i = 0; i < 100; ++i) {
      AccountRecord r = FixedTimeAccount("CALLER " + std::to_string(i), i);
      if (i % 2 == 0) r.Year = 2020;
      accounts.push_back(r);
    }
    WriteAccounts(accounts);
    before_ = Read("VORTAN.DAT");
  }

  AdminRun Purge() { return Run({"--log", "VORTAN.LOG", "purge", "--unused-days", "365"}); }

  std::string before_;
};

TEST_F(WholeChangeTest, ADiskThatFillsWhileTheNewBankIsWrittenChangesNothing) {
  for (uint64_t room : {0u, 1u, 51u * 50, 51u * 100 - 1}) {
    SCOPED_TRACE(room);
    pt::DiskFullAfter(room);
    const AdminRun run = Purge();
    pt::DiskHasRoom();
    EXPECT_EQ(run.code, 101);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(pt::TakeConsoleOutput(), "Runtime error 101 at ReplaceFile VORTAN.DAT.\r\n");
    EXPECT_EQ(Read("VORTAN.DAT"), before_);
    EXPECT_FALSE(Exists("VORTAN.$$$"));
    EXPECT_FALSE(Exists("VORTAN.LOG"));
  }
}

// Something that is not this user's working directory under VORTAN.$$$
// (a link, here) is neither followed nor removed: the change is refused.
TEST_F(WholeChangeTest, WhereNoNewBankCanBeMadeTheChangeIsRefused) {
  ASSERT_TRUE(MakeSymlink("elsewhere", Path("VORTAN.$$$")));
  const AdminRun run = Purge();
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "vortan-admin: VORTAN.DAT could not be replaced whole: a change of 99 records is "
            "written as a new VORTAN.DAT beside it and renamed onto it, which needs a directory "
            "this user may write, nothing of another user's under VORTAN.$$$ there, and the new "
            "file given the owner and group of the old (run vortan-admin as its owner, " +
                platform::UserName() + ", or as root) - nothing was changed\n");
  EXPECT_EQ(Read("VORTAN.DAT"), before_);
  EXPECT_TRUE(fs::is_symlink(Path("VORTAN.$$$")));
  EXPECT_FALSE(Exists("VORTAN.LOG"));
}

// A change killed before its rename left its new bank in its working
// directory: the next command that opens the bank removes it, and check
// says so; the bank is the one before that change.
TEST_F(WholeChangeTest, WhatAChangeCutShortLeftIsRemovedAndCheckSaysSo) {
  ASSERT_TRUE(MakeDirectoryOfMode(Path("VORTAN.$$$"), 0700));
  Write("VORTAN.$$$/VORTAN.$$$", "half a new bank");
  AdminRun run = Run({"check"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out,
            "VORTAN.DAT: 5100 bytes, 100 whole records: 100 accounts, 0 free slots\n"
            "settled: a change cut short had left its new bank in VORTAN.$$$, never renamed onto "
            "VORTAN.DAT: removed (VORTAN.DAT is the bank as it was before that change)\n"
            "no faults\n");
  EXPECT_FALSE(Exists("VORTAN.$$$"));
  ASSERT_TRUE(MakeDirectoryOfMode(Path("VORTAN.$$$"), 0700));
  Write("VORTAN.$$$/VORTAN.$$$", "half a new bank");
  run = Run({"list"});
  EXPECT_EQ(run.code, 0);
  EXPECT_FALSE(Exists("VORTAN.$$$")) << "any command that opens the bank";
  EXPECT_EQ(Read("VORTAN.DAT"), before_);
}

// The new bank keeps what the old one held beyond its records: a torn
// tail stays for check to find, and a change that appends writes over it.
TEST_F(WholeChangeTest, TheNewBankIsWhatTheChangeInPlaceWouldHaveLeft) {
  WriteAccounts(AccountsIn(before_), "TORN");
  ASSERT_EQ(Purge().code, 0);
  const std::string purged = Read("VORTAN.DAT");
  ASSERT_EQ(purged.size(), before_.size() + 4);
  EXPECT_EQ(purged.substr(before_.size()), "TORN");
  Write("in.csv", "name,balance,last_change\nNEW 1,1,\nNEW 2,2,\n");
  ASSERT_EQ(Run({"import", "in.csv"}).code, 0);
  const std::string imported = Read("VORTAN.DAT");
  EXPECT_EQ(imported.size(), purged.size()) << "both took free slots";
  EXPECT_EQ(imported.substr(before_.size()), "TORN");
  WriteAccounts(AccountsIn(before_), "TORN");
  std::string csv = "name,balance,last_change\n";
  for (int i = 0; i < 60; ++i) csv += "NEW " + std::to_string(i) + ",1,\n";
  Write("in.csv", csv);
  ASSERT_EQ(Run({"import", "in.csv"}).code, 0);
  EXPECT_EQ(Read("VORTAN.DAT").size(), before_.size() + 60 * kAccountRecordSize)
      << "records appended over the torn tail";
}

}  // namespace
