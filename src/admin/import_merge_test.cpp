// An import worked out against the bank as doors may read it, and made
// under the exclusive hold after the bank is read again there: a door's
// change in between is kept, and the import placed and checked again
// against what the hold found.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accounts/account_file.h"
#include "admin/admin_test_fixture.h"
#include "platform/testing_files.h"

namespace {

namespace pt = platform::testing;

class ImportMergeTest : public AdminTest {
 protected:
  void SetUp() override {
    AdminTest::SetUp();
    WriteAccounts({FixedTimeAccount("ANN", 10), FixedTimeAccount("?OLD", 0),
                   FixedTimeAccount("BOB", 20)});
    Write("in.csv", "name,balance,last_change\nMARY,7,2026-07-03 09:05:30\n");
  }

  // A door's first deposit for `name` between the import's first reading
  // of the bank and its exclusive open.
  static void DoorDepositsMeanwhile(std::string name) {
    pt::AfterClose("VORTAN.DAT", [name] { EXPECT_EQ(AdjustAccountQuietly(5, name), 0); });
  }
};

TEST_F(ImportMergeTest, ASlotADoorTookMeanwhileStaysTheDoorsAndTheImportGoesOn) {
  DoorDepositsMeanwhile("NEW CALLER");
  const AdminRun run = Run({"import", "in.csv"});
  EXPECT_EQ(run.code, 0) << run.err;
  const std::vector<AccountRecord> stored = ReadAccounts();
  ASSERT_EQ(stored.size(), 4u);
  EXPECT_EQ(stored[1].Name, "NEW CALLER");
  EXPECT_EQ(stored[1].Balance, 5);
  AccountRecord mary = FixedTimeAccount("MARY", 7);
  mary.Hundredths = 0;
  ExpectSameAccount(stored[3], mary);
}

TEST_F(ImportMergeTest, ANameADoorMadeMeanwhileRefusesTheImportAsAnyNameInTheBank) {
  DoorDepositsMeanwhile("mary");
  const AdminRun run = Run({"import", "in.csv"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err,
            "vortan-admin: in.csv line 2: \"MARY\" is in the bank already (record 1; --replace "
            "replaces it) - nothing was imported\n");
  const std::vector<AccountRecord> stored = ReadAccounts();
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[1].Name, "mary");
}

}  // namespace
