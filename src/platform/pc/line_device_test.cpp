// A tty behind COM1: a pty's slave named by its path (or handed over as
// fd:N), with the test holding the master as the far end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "support/real_line.h"
#include "platform/testing.h"
#include "platform/testing_line.h"

namespace platform::pc {
namespace {

using namespace line_test;
using platform::testing::LineHangUps;
using platform::testing::SetEnv;

class PtyLine : public ::testing::Test {
 protected:
  void SetUp() override {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    slavePath = ptsname(master);
    SetEnv("VORTAN_COM1", slavePath);
  }
  void TearDown() override {
    if (master >= 0) close(master);
  }
  void FarSends(std::string_view bytes) const {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // The slave's settings as the door's descriptor has made them.
  struct termios Settings() const {
    struct termios settings {};
    const int fd = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(fd, 0);
    tcgetattr(fd, &settings);
    close(fd);
    return settings;
  }
  int master = -1;
  std::string slavePath;
};

TEST_F(PtyLine, CarriesEveryByteValueBothWays) {
  ProgramUart(kCom1, 12, 0x01);
  FarSends(AllByteValues());
  EXPECT_EQ(ReadThroughUart(kCom1, 256), AllByteValues());
  ASSERT_TRUE(WriteThroughUart(kCom1, AllByteValues()));
  EXPECT_EQ(ReadFarEnd(master, 256), AllByteValues());
  EXPECT_EQ(PortIn(kCom1 + kMsr), 0xB0) << "a pty reports no modem lines: high while open";
}

TEST_F(PtyLine, HupclClearedAtOnceLineSettingsOnlyOnceProgrammed) {
  PortIn(kCom1 + kIir);
  struct termios settings = Settings();
  EXPECT_EQ(settings.c_cflag & HUPCL, 0u);
  EXPECT_NE(settings.c_cflag & CLOCAL, 0u);
  EXPECT_NE(settings.c_lflag & ICANON, 0u) << "not raw before the UART is programmed";

  // A pty keeps the speed but forces CS8 without parity: the frame is
  // checked in tty_settings_test.
  struct Row {
    uint16_t divisor;
    uint8_t lcr;
    speed_t speed;
  };
  const Row rows[] = {{12, 0x03, B9600}, {48, 0x1E, B2400}, {1, 0x03, B115200}, {384, 0x03, B300}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.divisor);
    PortOut(kCom1 + kLcr, 0x80);
    PortOut(kCom1 + kDlm, static_cast<uint8_t>(row.divisor >> 8));
    PortOut(kCom1 + kDll, static_cast<uint8_t>(row.divisor & 0xFF));
    PortOut(kCom1 + kLcr, row.lcr);
    PortOut(kCom1 + kMcr, 0x0B);
    settings = Settings();
    EXPECT_EQ(cfgetospeed(&settings), row.speed);
    EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(settings.c_iflag & (IXON | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(settings.c_cflag & HUPCL, 0u);
  }
}

TEST_F(PtyLine, FarEndClosingReadsAsCarrierLost) {
  ProgramUart(kCom1, 12, 0x09);
  FarSends("q");
  EXPECT_EQ(ReadThroughUart(kCom1, 1), "q");
  close(master);
  master = -1;
  const Deadline deadline = SecondsFromNow(5);
  while ((PortIn(kCom1 + kMsr) & 0x80) && !Passed(deadline)) Breathe();
  EXPECT_EQ(PortIn(kCom1 + kMsr) & 0x80, 0);
  EXPECT_EQ(LineHangUps(1), 0);
}

// A pty keeps the pace of the divisor's speed too, after its burst; a
// pty's buffer takes a few kilobytes, so the burst goes in pieces (and
// the kernel's side of a pty may take a breath, a millisecond of the test
// clock, to pass each on).
TEST_F(PtyLine, ReceivesAtTheDivisorsSpeedAfterABurst) {
  ProgramUart(kCom1, 12, 0x01);  // 9600 bps
  const uint64_t start = MonotonicMs();
  for (int piece = 0; piece < 4; ++piece) {
    FarSends(std::string(1000, static_cast<char>('a' + piece)));
    ASSERT_EQ(ReadThroughUart(kCom1, 1000), std::string(1000, static_cast<char>('a' + piece)));
  }
  EXPECT_LT(MonotonicMs() - start, 100u) << "the burst comes at once, not in the 4.2 s its bytes take";
  const uint64_t burstEnd = MonotonicMs();
  FarSends(std::string(100, 'z'));
  EXPECT_EQ(ReadThroughUart(kCom1, 100), std::string(100, 'z'));
  // 100 characters of 1.0417 ms; each millisecond the burst took has let
  // about one of them come early.
  const uint64_t elapsed = MonotonicMs() - burstEnd;
  EXPECT_GE(elapsed + (burstEnd - start), 104u);
  EXPECT_LE(elapsed, 107u);
}

// The far end hangs up while the pace holds bytes back: the carrier falls
// at once, not when the bytes' turns come.
TEST_F(PtyLine, AHangUpIsNoticedWhateverThePace) {
  ProgramUart(kCom1, 12, 0x01);
  for (int piece = 0; piece < 4; ++piece) {
    FarSends(std::string(1000, 'a'));
    ASSERT_EQ(ReadThroughUart(kCom1, 1000).size(), 1000u);
  }
  FarSends(std::string(1000, 'b'));
  close(master);
  master = -1;
  const uint64_t start = MonotonicMs();
  const Deadline deadline = SecondsFromNow(5);
  while ((PortIn(kCom1 + kMsr) & 0x80) && !Passed(deadline)) {
    if (PortIn(kCom1 + kLsr) & 0x01) PortIn(kCom1);
    Breathe();
  }
  EXPECT_EQ(PortIn(kCom1 + kMsr) & 0x80, 0);
  EXPECT_LT(MonotonicMs() - start, 100u) << "not the second the last bytes' turns would take";
}

TEST_F(PtyLine, HangUpClosesTheDescriptor) {
  ProgramUart(kCom1, 12, 0x01);
  PortOut(kCom1 + kMcr, 0x00);
  EXPECT_EQ(LineHangUps(1), 1);
  char byte = 0;
  errno = 0;
  EXPECT_EQ(read(master, &byte, 1), -1);
  EXPECT_EQ(errno, EIO) << "no slave is open any more";
  EXPECT_EQ(PortIn(kCom1 + kMsr) & 0xF0, 0);
}

TEST_F(PtyLine, LineLoweredForFlowControlStopsReadingUntilItRises) {
  ProgramUart(kCom1, 12, 0x01);
  PortOut(kCom1 + kMcr, 0x0A);
  FarSends("abc");
  IdleCalls(50);
  EXPECT_EQ(PortIn(kCom1 + kLsr) & 0x01, 0);
  EXPECT_EQ(LineHangUps(1), 0);
  PortOut(kCom1 + kMcr, 0x0B);
  EXPECT_EQ(ReadThroughUart(kCom1, 3), "abc");
}

TEST_F(PtyLine, BlockingTtyHandedOverAsADescriptor) {
  const int slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  SetEnv("VORTAN_COM1", "fd:" + std::to_string(slave));
  ProgramUart(kCom1, 12, 0x01);
  FarSends("ping");
  EXPECT_EQ(ReadThroughUart(kCom1, 4), "ping");
  IdleCalls(5);  // nothing more to read: the blocking descriptor must not block
  ASSERT_TRUE(WriteThroughUart(kCom1, "pong"));
  EXPECT_EQ(ReadFarEnd(master, 4), "pong");
  close(slave);
}

TEST_F(PtyLine, ABlockingPtyIsUsedThroughASecondOpenAndAHangUpClosesBoth) {
  const int slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  SetEnv("VORTAN_COM1", "fd:" + std::to_string(slave));
  ProgramUart(kCom1, 12, 0x01);
  ASSERT_TRUE(WriteThroughUart(kCom1, "pong"));
  EXPECT_EQ(ReadFarEnd(master, 4), "pong");
  EXPECT_EQ(platform::testing::LineHostWrites(1), 1u) << "the bytes went out in one write";
  EXPECT_EQ(fcntl(slave, F_GETFL) & O_NONBLOCK, 0) << "the board's open is left as it was";
  PortOut(kCom1 + kMcr, 0x00);
  EXPECT_EQ(LineHangUps(1), 1);
  EXPECT_EQ(fcntl(slave, F_GETFD), -1) << "the handed-over descriptor is closed too";
}

}  // namespace
}  // namespace platform::pc
