// Another node holding VORTAN.DAT: the admin program waits as the door
// does, ten seconds, then gives up with the busy code and changes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "admin/admin_exit.h"
#include "admin/admin_test_fixture.h"
#include "platform/clock.h"
#include "support/file_holder.h"

namespace {

namespace pt = platform::testing;

// Checks how the admin commands behave while another holder has VORTAN.DAT open. Each test starts
// from one account, ANN with 10 minutes, takes the file in a chosen mode and runs commands against
// it. An update open makes the listed commands give up, a lookup open delays a change, and reading
// beside a lookup goes through at once. The open result is asserted first, as a run without a
// holder would prove nothing.
constexpr uint8_t kCompatibleReadWrite = 0x02;  // another door's update
constexpr uint8_t kReadDenyWrite = 0x20;        // another door's lookup

class AdminBusyTest : public AdminTest {
 protected:
  void SetUp() override {
    AdminTest::SetUp();
    WriteAccounts({FixedTimeAccount("ANN", 10)});
  }
};

TEST_F(AdminBusyTest, EveryCommandGivesUpAfterTenSecondsOfAnotherNodesUpdate) {
  const std::vector<std::vector<std::string>> commands = {
      {"list"}, {"show", "ANN"}, {"export"}, {"check"}, {"check", "--repair"},
      {"set", "ANN", "5"}, {"add", "ANN", "5"}, {"rename", "ANN", "AL"}, {"delete", "ANN"},
      {"purge", "--unused-days", "1"}, {"import", "in.csv"}};
  // Written before the file is held, and well formed, so that import is left with the busy file as
  // its reason to fail.
  Write("in.csv", "name,balance,last_change\nCAROL,1,\n");
  const std::string before = Read("VORTAN.DAT");
  FileHolder holder = HoldFile("VORTAN.DAT", kCompatibleReadWrite);
  ASSERT_EQ(holder.openResult, 0);
  for (const std::vector<std::string>& args : commands) {
    const uint64_t start = platform::MonotonicMs();
    const AdminRun run = Run(args);
    EXPECT_GE(platform::MonotonicMs() - start, 10000u) << args[0];
    EXPECT_EQ(run.code, kAdminBusy) << args[0];
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "vortan-admin: VORTAN.DAT is busy: other nodes held it for 10 seconds - nothing "
              "was changed\n");
  }
  ReleaseFile(holder);
  EXPECT_EQ(Read("VORTAN.DAT"), before);
}

TEST_F(AdminBusyTest, AChangeWaitsForAnotherNodesLookupToEnd) {
  FileHolder holder = HoldFile("VORTAN.DAT", kReadDenyWrite);
  ASSERT_EQ(holder.openResult, 0);
  // Lets the file go 3 seconds into the wait, inside the ten-second limit.
  pt::AtMs(platform::MonotonicMs() + 3000, ReleaseFileAction, &holder);
  const AdminRun run = Run({"add", "ANN", "5"});
  ReleaseFile(holder);
  EXPECT_EQ(run.code, 0) << run.err;
  // The 10 minutes from SetUp and the 5 added once the file was free.
  EXPECT_EQ(ReadAccounts().at(0).Balance, 15);
}

TEST_F(AdminBusyTest, ReadingSharesTheFileWithAnotherNodesLookup) {
  FileHolder holder = HoldFile("VORTAN.DAT", kReadDenyWrite);
  ASSERT_EQ(holder.openResult, 0);
  const uint64_t start = platform::MonotonicMs();
  EXPECT_EQ(Run({"show", "ANN"}).code, 0);
  EXPECT_EQ(Run({"check"}).code, 0);
  // An unchanged clock shows that neither command paused to try again.
  EXPECT_EQ(platform::MonotonicMs(), start);
  ReleaseFile(holder);
}

}  // namespace
