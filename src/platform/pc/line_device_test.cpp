// A tty behind COM1: a pty's slave named by its path (or handed over as
// fd:N), with the test holding the master as the far end: what only a tty
// has. What every line does is in tests/lines.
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

// Drives COM1 through port reads and writes against a real pty, while the test plays the far end
// on the master. Results are checked in the UART's registers, the slave's termios and the line's
// counters. SetUp names the slave in VORTAN_COM1 before the first register access, because that
// access opens the line; the tests that hand over a descriptor replace the variable before
// touching a port.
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
    // A test that closes the master itself sets it to -1, so it is not closed twice.
    if (master >= 0) close(master);
  }
  void FarSends(std::string_view bytes) const {
    // The master does not block, so a write that finds too little room comes back short and fails
    // here.
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // The slave's settings as the door's descriptor has made them.
  struct termios Settings() const {
    struct termios settings {};
    // Termios settings belong to the tty, not to one open of it, so a second open sees what the
    // line's descriptor set.
    const int fd = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(fd, 0);
    tcgetattr(fd, &settings);
    close(fd);
    return settings;
  }
  int master = -1;
  std::string slavePath;
};

TEST_F(PtyLine, HupclClearedAtOnceLineSettingsOnlyOnceProgrammed) {
  // Any register access opens the line, but only MCR with OUT2 on programs it, so this read shows
  // the state in between.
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
  // The rate is 115200 divided by the divisor: 48 gives 2400. 384 is 0x180, so it needs both latch
  // bytes, 1 in DLM and 0x80 in DLL.
  const Row rows[] = {{12, 0x03, B9600}, {48, 0x1E, B2400}, {1, 0x03, B115200}, {384, 0x03, B300}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.divisor);
    // DLAB on makes the next two writes reach the divisor latch; writing row.lcr turns it off
    // again.
    PortOut(kCom1 + kLcr, 0x80);
    PortOut(kCom1 + kDlm, static_cast<uint8_t>(row.divisor >> 8));
    PortOut(kCom1 + kDll, static_cast<uint8_t>(row.divisor & 0xFF));
    PortOut(kCom1 + kLcr, row.lcr);
    // In the first row this write programs the UART and applies the settings. In later rows the
    // LCR write above has already applied them.
    PortOut(kCom1 + kMcr, 0x0B);
    settings = Settings();
    EXPECT_EQ(cfgetospeed(&settings), row.speed);
    EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(settings.c_iflag & (IXON | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(settings.c_cflag & HUPCL, 0u);
  }
}

TEST_F(PtyLine, ABlockingPtyIsUsedThroughASecondOpenAndAHangUpClosesBoth) {
  const int slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  SetEnv("VORTAN_COM1", "fd:" + std::to_string(slave));
  ProgramUart(kCom1, 12, 0x01);
  ASSERT_TRUE(WriteThroughUart(kCom1, "pong"));
  EXPECT_EQ(ReadFarEnd(master, 4), "pong");
  // A descriptor that blocks is written one byte at a time, which would make four writes here.
  EXPECT_EQ(platform::testing::LineHostWrites(1), 1u) << "the bytes went out in one write";
  // The second open has its own status flags, so O_NONBLOCK there does not appear on this one.
  EXPECT_EQ(fcntl(slave, F_GETFL) & O_NONBLOCK, 0) << "the board's open is left as it was";
  PortOut(kCom1 + kMcr, 0x00);
  EXPECT_EQ(LineHangUps(1), 1);
  // The hang-up has closed `slave`, so the test must not close it again.
  EXPECT_EQ(fcntl(slave, F_GETFD), -1) << "the handed-over descriptor is closed too";
}

}  // namespace
}  // namespace platform::pc
