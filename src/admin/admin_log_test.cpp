// A change that stands is reported as done whatever becomes of its log
// line: the line goes to the log, or to the door's fallback log, or, when
// neither takes it, to the standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <string>
#include <vector>

#include "admin/admin_test_fixture.h"
#include "platform/testing_files.h"

namespace {

namespace pt = platform::testing;

class AdminLogTest : public AdminTest {
 protected:
  void SetUp() override {
    AdminTest::SetUp();
    WriteAccounts({FixedTimeAccount("ANN", 10), FixedTimeAccount("BOB", 20)});
    Write("VORTAN.LOG", "");
  }
};

TEST_F(AdminLogTest, AChangeThatStandsIsDoneWhereverItsLineGoes) {
  const std::string said = "ANN added 5 minutes, 10 to 15";
  const std::string line = LogStart() + said;
  struct Case {
    const char* what;
    std::string log;                        // --log
    std::function<void()> fault;            // set before the change
    std::vector<std::string> inLog;         // VORTAN.LOG's lines after
    std::string fallback;                   // PRIVATE.LOG after
    std::string err;
  };
  const Case cases[] = {
      {"the log takes it", "VORTAN.LOG", [] {}, {line}, "", ""},
      {"the log's disk fills after the change; the fallback has room", "VORTAN.LOG",
       [] {
         pt::AfterWrite("VORTAN.DAT", [] { pt::DiskFullAfter(0); });
         pt::AfterCreate("PRIVATE.LOG", [] { pt::DiskHasRoom(); });
       },
       {}, line + "\r\n", ""},
      {"the log's directory is missing", "NODIR\\VORTAN.LOG", [] {}, {}, line + "\r\n", ""},
      {"the disk is full for the log and the fallback", "VORTAN.LOG",
       [] { pt::AfterWrite("VORTAN.DAT", [] { pt::DiskFullAfter(0); }); }, {}, "",
       "vortan-admin: the change stands, but its log line is lost (VORTAN.LOG: 29: Write "
       "fault; C:\\PRIVATE.LOG: 29: Write fault): " + line + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAccounts({FixedTimeAccount("ANN", 10), FixedTimeAccount("BOB", 20)});
    Write("VORTAN.LOG", "");
    std::filesystem::remove(Path("PRIVATE.LOG"));
    c.fault();
    const AdminRun run = Run({"--log", c.log, "add", "ANN", "+5"});
    pt::DiskHasRoom();
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, said + "\n");
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(ReadAccounts()[0].Balance, 15);
    EXPECT_EQ(LogLines(), c.inLog);
    EXPECT_EQ(Exists("PRIVATE.LOG") ? Read("PRIVATE.LOG") : "", c.fallback);
  }
}

// A change of many accounts is logged in writes of whole lines: those the
// log took before its disk filled stay there, each whole; the rest are
// told on the standard error one by one, in order, none lost unsaid.
TEST_F(AdminLogTest, EachLineOfAChangeIsInTheLogOrToldOnTheStandardError) {
  std::vector<AccountRecord> old;
  std::vector<std::string> lines;
  for (int i = 0; i < 1000; ++i) {
    AccountRecord r = FixedTimeAccount("CALLER " + std::to_string(i), i);
    r.Year = 2025;
    old.push_back(r);
    lines.push_back(LogStart() + r.Name + " purged with " + std::to_string(i) +
                    " minutes, last changed 2025-07-03 09:05:30");
  }
  WriteAccounts(old);
  pt::AfterWrite("VORTAN.LOG", [] { pt::DiskFullAfter(0); });
  const AdminRun run = Run({"--log", "VORTAN.LOG", "purge", "--unused-days", "1"});
  pt::DiskHasRoom();
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(ReadAccounts()[999].Name, "?CALLER 999");
  const std::vector<std::string> logged = LogLines();
  ASSERT_GT(logged.size(), 0u);
  ASSERT_LT(logged.size(), lines.size());
  EXPECT_EQ(logged, std::vector<std::string>(lines.begin(), lines.begin() + logged.size()));
  std::string told;
  for (std::size_t i = logged.size(); i < lines.size(); ++i) {
    told += "vortan-admin: the change stands, but its log line is lost (VORTAN.LOG: 29: Write "
            "fault; C:\\PRIVATE.LOG: 29: Write fault): " + lines[i] + "\n";
  }
  EXPECT_EQ(run.err, told);
}

}  // namespace
