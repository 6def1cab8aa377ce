// Run as root on a board whose door directory belongs to the nodes' user,
// the program leaves files that user can use: what it makes gets the
// directory's owner, group and group write; what is there keeps its own;
// and no link the directory's owner planted leads root's writes elsewhere.
// A user who cannot give a new file that owner is refused before anything
// changes. Needs root, to give the directory another owner.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "accounts/account_file.h"
#include "admin/admin_test_fixture.h"
#include "fileio/dos_handles.h"
#include "support/child_process.h"

namespace {

constexpr uid_t kNobody = 65534;  // the nodes' user here
constexpr gid_t kNoGroup = 65534;
constexpr uid_t kSysop = 4321;    // a user other than root and the nodes'

class AdminOwnerTest : public AdminTest {
 protected:
  void SetUp() override {
    AdminTest::SetUp();
    if (HasFatalFailure()) return;
    if (geteuid() != 0) GTEST_SKIP() << "a directory of another user needs root (chown)";
    SetRefusedLinkReport(nullptr);  // the door's report, which the admin program has not
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    MakeDirectory("DOOR");
    ASSERT_EQ(chown(Path("DOOR").c_str(), kNobody, kNoGroup), 0);
    ASSERT_EQ(chmod(Path("DOOR").c_str(), 02775), 0);
    Write("bank.csv", "name,balance,last_change\nANN,10,\nBOB,20,\n");
  }

  struct stat Look(std::string_view relative) const {
    struct stat st {};
    EXPECT_EQ(lstat(Path(relative).c_str(), &st), 0) << relative;
    return st;
  }

  // Runs `body` in a child as `uid` (in the group kNoGroup), in DOOR.
  ChildEnd AsUser(uid_t uid, const std::function<void(int out)>& body) {
    return RunInChild([&](int out) {
      const gid_t groups[] = {kNoGroup};
      if (setgroups(1, groups) != 0 || setgid(kNoGroup) != 0 || setuid(uid) != 0) {
        return WriteAll(out, "no setuid");
      }
      body(out);
    });
  }
};

TEST_F(AdminOwnerTest, WhatRootMakesBelongsToTheDirectorysOwnerWhoCanUseItAfter) {
  umask(022);
  const AdminRun run = Run({"--bank", "DOOR", "--log", "DOOR\\VORTAN.LOG", "import", "bank.csv"});
  ASSERT_EQ(run.code, 0) << run.err;
  ASSERT_EQ(Run({"--bank", "DOOR", "backup", "DOOR\\BANK.BAK"}).code, 0);
  for (const char* made : {"DOOR/VORTAN.DAT", "DOOR/VORTAN.LOG", "DOOR/BANK.BAK"}) {
    const struct stat st = Look(made);
    EXPECT_EQ(st.st_uid, kNobody) << made;
    EXPECT_EQ(st.st_gid, kNoGroup) << made;
    EXPECT_EQ(st.st_mode & 07777, 0664u) << made;
  }
  const ChildEnd end = AsUser(kNobody, [](int out) {
    if (chdir("DOOR") != 0) return WriteAll(out, "no DOOR");
    const uint16_t moved = AdjustAccountQuietly(5, "ANN");
    const int16_t log = HandleOpen("VORTAN.LOG", 2);
    WriteAll(out, std::to_string(moved) + " " + std::to_string(log != -1));
  });
  EXPECT_EQ(end.output, "0 1");
  EXPECT_EQ(AccountsIn(Read("DOOR/VORTAN.DAT"))[0].Balance, 15);

  // A change of root's keeps the owner and mode that are there.
  ASSERT_EQ(chown(Path("DOOR/VORTAN.DAT").c_str(), kSysop, kNoGroup), 0);
  ASSERT_EQ(chmod(Path("DOOR/VORTAN.DAT").c_str(), 0660), 0);
  ASSERT_EQ(Run({"--bank", "DOOR", "add", "BOB", "+1"}).code, 0);
  const struct stat kept = Look("DOOR/VORTAN.DAT");
  EXPECT_EQ(kept.st_uid, kSysop);
  EXPECT_EQ(kept.st_mode & 07777, 0660u);
}

// Links the directory's owner planted as the log and as the bank: root
// follows neither. The log's line goes to the fallback log; the bank
// cannot be opened. The files they name stay as they were.
TEST_F(AdminOwnerTest, RootFollowsNoLinkTheDirectorysOwnerPlanted) {
  Write("victim", "victim");
  ASSERT_EQ(Run({"--bank", "DOOR", "import", "bank.csv"}).code, 0);
  ASSERT_EQ(symlink(Path("victim").c_str(), Path("DOOR/VORTAN.LOG").c_str()), 0);
  ASSERT_EQ(lchown(Path("DOOR/VORTAN.LOG").c_str(), kNobody, kNoGroup), 0);
  const AdminRun logged = Run({"--bank", "DOOR", "--log", "DOOR\\VORTAN.LOG", "add", "ANN", "+5"});
  EXPECT_EQ(logged.code, 0) << logged.err;
  EXPECT_EQ(Read("victim"), "victim");
  EXPECT_EQ(Read("PRIVATE.LOG"), LogStart() + "ANN added 5 minutes, 10 to 15\r\n");

  std::filesystem::rename(Path("DOOR/VORTAN.DAT"), Path("bank.dat"));
  ASSERT_EQ(symlink(Path("bank.dat").c_str(), Path("DOOR/VORTAN.DAT").c_str()), 0);
  ASSERT_EQ(lchown(Path("DOOR/VORTAN.DAT").c_str(), kNobody, kNoGroup), 0);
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
  ASSERT_EQ(chmod(Path("DOOR").c_str(), 02777), 0);
  const std::string refusal = " would need the owner nobody and the group " +
                              std::string(getgrgid(kNoGroup)->gr_name) + " of " + Path("DOOR") +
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
  ASSERT_EQ(chmod(Path("DOOR/VORTAN.DAT").c_str(), 0666), 0);
  end = AsUser(kSysop, [&](int out) {
    const AdminRun run = Run({"--bank", "DOOR", "--log", "DOOR\\VORTAN.LOG", "add", "ANN", "+5"});
    WriteAll(out, std::to_string(run.code) + " " + run.err);
  });
  EXPECT_EQ(end.output, "1 vortan-admin: DOOR\\VORTAN.LOG" + refusal);
  EXPECT_EQ(Read("DOOR/VORTAN.DAT"), bank);
  EXPECT_FALSE(Exists("DOOR/VORTAN.LOG"));
}

}  // namespace
