// Run as root on a board whose door directory belongs to the nodes' user,
// the program leaves files that user can use: what it makes gets the
// directory's owner, group and group write; what is there keeps its own;
// and no link the directory's owner planted leads root's writes elsewhere.
// A user who cannot give a new file that owner is refused before anything
// changes. Needs root, to give the directory another owner.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "accounts/account_file.h"
#include "admin/admin_test_fixture.h"
#include "fileio/dos_handles.h"
#include "support/child_process.h"
#include "support/host_files.h"
#include "support/host_users.h"

namespace {

// The nodes' user here is kNobody, in kNoGroup.
constexpr uint32_t kSysop = kOtherUser;  // a user other than root and the nodes'

class AdminOwnerTest : public AdminTest {
 protected:
  void SetUp() override {
    AdminTest::SetUp();
    if (HasFatalFailure()) return;
    if (!RunsAsRoot()) GTEST_SKIP() << "a directory of another user needs root (chown)";
    SetRefusedLinkReport(nullptr);  // the door's report, which the admin program has not
    ASSERT_TRUE(SetFileMode(dir_.string(), 0755));
    MakeDirectory("DOOR");
    ASSERT_TRUE(SetFileOwner(Path("DOOR"), kNobody, kNoGroup));
    ASSERT_TRUE(SetFileMode(Path("DOOR"), 02775));
    Write("bank.csv", "name,balance,last_change\nANN,10,\nBOB,20,\n");
  }

  FileLook Look(std::string_view relative) const {
    const FileLook look = LookAtName(Path(relative));
    EXPECT_TRUE(look.found) << relative;
    return look;
  }

  // Runs `body` in a child as `uid` (in the group kNoGroup), in DOOR.
  ChildEnd AsUser(uint32_t uid, const std::function<void(int out)>& body) {
    return RunInChild([&](int out) {
      if (!BecomeUser(uid, kNoGroup)) return WriteAll(out, "no setuid");
      body(out);
    });
  }
};

TEST_F(AdminOwnerTest, WhatRootMakesBelongsToTheDirectorysOwnerWhoCanUseItAfter) {
  SetUmask(022);
  const AdminRun run = Run({"--bank", "DOOR", "--log", "DOOR\\VORTAN.LOG", "import", "bank.csv"});
  ASSERT_EQ(run.code, 0) << run.err;
  ASSERT_EQ(Run({"--bank", "DOOR", "backup", "DOOR\\BANK.BAK"}).code, 0);
  for (const char* made : {"DOOR/VORTAN.DAT", "DOOR/VORTAN.LOG", "DOOR/BANK.BAK"}) {
    const FileLook look = Look(made);
    EXPECT_EQ(look.owner, kNobody) << made;
    EXPECT_EQ(look.group, kNoGroup) << made;
    EXPECT_EQ(look.permissions, 0664u) << made;
  }
  const ChildEnd end = AsUser(kNobody, [](int out) {
    std::error_code error;
    std::filesystem::current_path("DOOR", error);
    if (error) return WriteAll(out, "no DOOR");
    const uint16_t moved = AdjustAccountQuietly(5, "ANN");
    const int16_t log = HandleOpen("VORTAN.LOG", 2);
    WriteAll(out, std::to_string(moved) + " " + std::to_string(log != -1));
  });
  EXPECT_EQ(end.output, "0 1");
  EXPECT_EQ(AccountsIn(Read("DOOR/VORTAN.DAT"))[0].Balance, 15);

  // A change of root's keeps the owner and mode that are there.
  ASSERT_TRUE(SetFileOwner(Path("DOOR/VORTAN.DAT"), kSysop, kNoGroup));
  ASSERT_TRUE(SetFileMode(Path("DOOR/VORTAN.DAT"), 0660));
  ASSERT_EQ(Run({"--bank", "DOOR", "add", "BOB", "+1"}).code, 0);
  const FileLook kept = Look("DOOR/VORTAN.DAT");
  EXPECT_EQ(kept.owner, kSysop);
  EXPECT_EQ(kept.permissions, 0660u);
}

// Links the directory's owner planted as the log and as the bank: root
// follows neither. The log's line goes to the fallback log; the bank
// cannot be opened. The files they name stay as they were.
TEST_F(AdminOwnerTest, RootFollowsNoLinkTheDirectorysOwnerPlanted) {
  Write("victim", "victim");
  ASSERT_EQ(Run({"--bank", "DOOR", "import", "bank.csv"}).code, 0);
  ASSERT_TRUE(MakeSymlink(Path("victim"), Path("DOOR/VORTAN.LOG")));
  ASSERT_TRUE(SetLinkOwner(Path("DOOR/VORTAN.LOG"), kNobody, kNoGroup));
  const AdminRun logged = Run({"--bank", "DOOR", "--log", "DOOR\\VORTAN.LOG", "add", "ANN", "+5"});
  EXPECT_EQ(logged.code, 0) << logged.err;
  EXPECT_EQ(Read("victim"), "victim");
  EXPECT_EQ(Read("PRIVATE.LOG"), LogStart() + "ANN added 5 minutes, 10 to 15\r\n");

  std::filesystem::rename(Path("DOOR/VORTAN.DAT"), Path("bank.dat"));
  ASSERT_TRUE(MakeSymlink(Path("bank.dat"), Path("DOOR/VORTAN.DAT")));
  ASSERT_TRUE(SetLinkOwner(Path("DOOR/VORTAN.DAT"), kNobody, kNoGroup));
  const std::string bank = Read("bank.dat");
  const AdminRun refused = Run({"--bank", "DOOR", "add", "ANN", "+5"});
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.err, "vortan-admin: DOOR\\VORTAN.DAT cannot be opened: 5: Access denied\n");
  EXPECT_EQ(Read("bank.dat"), bank);
}

// A user who is neither root nor the directory's owner cannot give a new
// file the directory's owner: a change that would make the bank or the log
// is refused, naming the owner, and nothing is made or changed.
TEST_F(AdminOwnerTest, AUserWhoCannotGiveTheOwnerIsRefusedBeforeAnyChange) {
  ASSERT_TRUE(SetFileMode(Path("DOOR"), 02777));
  const std::string refusal = " would need the owner nobody and the group " +
                              GroupName(kNoGroup) + " of " + Path("DOOR") +
                              ", which uid 4321 cannot give it: run vortan-admin as nobody or as "
                              "root - nothing was changed\n";
  ChildEnd end = AsUser(kSysop, [&](int out) {
    const AdminRun run = Run({"--bank", "DOOR", "import", "bank.csv"});
    WriteAll(out, std::to_string(run.code) + " " + run.err);
  });
  EXPECT_EQ(end.output, "1 vortan-admin: DOOR\\VORTAN.DAT" + refusal);
  EXPECT_FALSE(Exists("DOOR/VORTAN.DAT"));

  ASSERT_EQ(Run({"--bank", "DOOR", "import", "bank.csv"}).code, 0);
  const std::string bank = Read("DOOR/VORTAN.DAT");
  ASSERT_TRUE(SetFileMode(Path("DOOR/VORTAN.DAT"), 0666));
  end = AsUser(kSysop, [&](int out) {
    const AdminRun run = Run({"--bank", "DOOR", "--log", "DOOR\\VORTAN.LOG", "add", "ANN", "+5"});
    WriteAll(out, std::to_string(run.code) + " " + run.err);
  });
  EXPECT_EQ(end.output, "1 vortan-admin: DOOR\\VORTAN.LOG" + refusal);
  EXPECT_EQ(Read("DOOR/VORTAN.DAT"), bank);
  EXPECT_FALSE(Exists("DOOR/VORTAN.LOG"));
}

}  // namespace
