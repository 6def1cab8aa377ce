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

// Of a change's several lines, each goes where it can: those the log took
// before its disk filled stay there, the rest are told on the standard
// error one by one.
TEST_F(AdminLogTest, EachLineOfAChangeGoesWhereItCan) {
  AccountRecord ann = FixedTimeAccount("ANN", 10);
  AccountRecord bob = FixedTimeAccount("BOB", 20);
  ann.Year = bob.Year = 2025;
  WriteAccounts({ann, bob});
  pt::AfterWrite("VORTAN.LOG", [] { pt::DiskFullAfter(0); });
  const AdminRun run = Run({"--log", "VORTAN.LOG", "purge", "--unused-days", "1"});
  pt::DiskHasRoom();
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(ReadAccounts()[1].Name, "?BOB");
  const std::string bobLine =
      LogStart() + "BOB purged with 20 minutes, last changed 2025-07-03 09:05:30";
  EXPECT_EQ(LogLines(),
            std::vector<std::string>{
                LogStart() + "ANN purged with 10 minutes, last changed 2025-07-03 09:05:30"});
  EXPECT_EQ(run.err,
            "vortan-admin: the change stands, but its log line is lost (VORTAN.LOG: 29: Write "
            "fault; C:\\PRIVATE.LOG: 29: Write fault): " + bobLine + "\n");
}

}  // namespace
