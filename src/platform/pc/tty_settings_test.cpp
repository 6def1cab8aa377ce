// The divisor latch and LCR in termios terms.
#include "platform/pc/tty_settings.h"

#include <gtest/gtest.h>

namespace platform::pc {
namespace {

TEST(TtySettings, SpeedIsTheNearestToWhatTheDivisorGives) {
  struct Row {
    uint32_t divisor;
    speed_t speed;
  };
  const Row rows[] = {
      {1, B115200}, {2, B57600}, {3, B38400}, {6, B19200}, {12, B9600}, {48, B2400},
      {384, B300},  {2304, B50}, {0, B50},    {5, B19200},  // 23040 bit/s: 19200 is nearest
  };
  for (const Row& row : rows) EXPECT_EQ(TtySpeed(row.divisor), row.speed) << "divisor " << row.divisor;
}

TEST(TtySettings, FrameFollowsLcr) {
  struct Row {
    uint8_t lcr;
    tcflag_t frame;
  };
  const Row rows[] = {
      {0x03, CS8},
      {0x00, CS5},
      {0x1E, CS7 | CSTOPB | PARENB},            // 7E2
      {0x0B, CS8 | PARENB | PARODD},            // 8O1
      {0x2A, CS7 | PARENB | PARODD | CMSPAR},   // 7, mark
      {0x3B, CS8 | PARENB | CMSPAR},            // 8, space
      {0x83, CS8},                              // DLAB is not part of the frame
  };
  for (const Row& row : rows) EXPECT_EQ(TtyFrame(row.lcr), row.frame) << "LCR " << int{row.lcr};
}

}  // namespace
}  // namespace platform::pc
