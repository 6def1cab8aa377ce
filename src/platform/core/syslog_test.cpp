// The host's log: VORTAN_SYSLOG's forms, the message as syslog(3) sends it,
// read from a datagram socket of the test's own, messages held back while
// the stop signals are held, and a full or missing socket that costs the
// program nothing.
#include "platform/syslog.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/program_exit.h"
#include "platform/testing.h"
#include "platform/wait.h"
#include "support/log_socket.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

TEST(SyslogSetting, FacilitySocketOrBoth) {
  struct Case {
    std::string value;
    bool on;
    int facility;
    std::string socket;
    bool known;
  };
  const Case cases[] = {
      {"", false, 1, "/dev/log", true},
      {"local3", true, 19, "/dev/log", true},
      {"LOCAL7", true, 23, "/dev/log", true},
      {"daemon", true, 3, "/dev/log", true},
      {"/run/vortan.sock", true, 1, "/run/vortan.sock", true},
      {"local0,/tmp/log", true, 16, "/tmp/log", true},
      {"local8", true, 1, "/dev/log", false},
      {"locl3,/tmp/log", true, 1, "/tmp/log", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const SyslogSetting setting = ParseSyslogSetting(c.value);
    EXPECT_EQ(setting.on, c.on);
    EXPECT_EQ(setting.facility, c.facility);
    EXPECT_EQ(setting.socket, c.socket);
    EXPECT_EQ(setting.facilityKnown, c.known);
  }
}

// A datagram socket of the test's, where the messages arrive.
class HostLog : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    path_ = Path("log.sock");
    receiver_ = Bind(path_);
    ASSERT_GE(receiver_, 0);
    testing::SetEnv("VORTAN_SYSLOG", "local3," + path_);
  }
  void TearDown() override {
    close(receiver_);
    TempDirTest::TearDown();
  }

  static int Bind(const std::string& path) { return support::BindLogSocket(path); }

  std::vector<std::string> Received() { return support::TakeLogMessages(receiver_); }

  std::string Header(int priority) const {
    // The test clock: 12:00:00 on Monday 2026-01-05.
    return "<" + std::to_string(priority) + ">Jan  5 12:00:00 vortan[" + std::to_string(getpid()) + "]: ";
  }

  std::string path_;
  int receiver_ = -1;
};

TEST_F(HostLog, AMessageAsSyslogSendsIt) {
  EXPECT_TRUE(StartSyslog().on);
  SendSyslog(SyslogSeverity::kInfo, "node 1, ANN LEE: ANN LEE began VORTAN");
  testing::SetTime(9, 5, 7);
  SendSyslog(SyslogSeverity::kError, "two");
  const std::vector<std::string> got = Received();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], Header(19 * 8 + 6) + "node 1, ANN LEE: ANN LEE began VORTAN");
  EXPECT_EQ(got[1], "<155>Jan  5 09:05:07 vortan[" + std::to_string(getpid()) + "]: two");
}

TEST_F(HostLog, NothingIsSentUnlessTheVariableIsSet) {
  testing::UnsetEnv("VORTAN_SYSLOG");
  EXPECT_FALSE(StartSyslog().on);
  SendSyslog(SyslogSeverity::kInfo, "nothing");
  EXPECT_TRUE(Received().empty());
}

// While a move holds the stop signals nothing goes out; what was logged
// follows, in order, at the last release, or when the program ends.
TEST_F(HostLog, MessagesWaitForTheLastReleaseOfTheStopSignals) {
  StartSyslog();
  HoldStopSignals();
  HoldStopSignals();
  SendSyslog(SyslogSeverity::kInfo, "one");
  SendSyslog(SyslogSeverity::kInfo, "two");
  ReleaseStopSignals();
  EXPECT_TRUE(Received().empty());
  ReleaseStopSignals();
  const std::vector<std::string> got = Received();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], Header(158) + "one");
  EXPECT_EQ(got[1], Header(158) + "two");

  HoldStopSignals();
  SendSyslog(SyslogSeverity::kInfo, "held at the end");
  EXPECT_THROW(EndProgram(0), testing::ProgramEnded);
  EXPECT_EQ(Received(), std::vector<std::string>{Header(158) + "held at the end"});
}

// A socket that is full, missing, or comes later: the message is lost or
// sent, and no send waits.
TEST_F(HostLog, AFullOrMissingSocketLosesMessagesAndNeverWaits) {
  int small = 1;
  setsockopt(receiver_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  StartSyslog();
  // Were a send to wait for room, this would never end.
  for (int i = 0; i < 2000; ++i) SendSyslog(SyslogSeverity::kInfo, std::string(200, 'x'));
  const std::size_t kept = Received().size();
  EXPECT_GT(kept, 0u);
  EXPECT_LT(kept, 2000u) << "the socket took every message: it was never full";

  close(receiver_);
  unlink(path_.c_str());
  SendSyslog(SyslogSeverity::kInfo, "to no one");
  receiver_ = Bind(path_);
  ASSERT_GE(receiver_, 0);
  SendSyslog(SyslogSeverity::kInfo, "found again");
  EXPECT_EQ(Received(), std::vector<std::string>{Header(158) + "found again"});
}

}  // namespace
}  // namespace platform
