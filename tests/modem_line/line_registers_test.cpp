// The UART over the modem-line test line, at its registers: the inputs'
// changes latched into MSR's delta bits with the modem-status interrupt,
// however often MSR is read; DTR and RTS driven by MCR; a speed the device
// refuses. (Every divisor's speed, on this line and the ptys: tests/lines.)
#include <asm/termbits.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "modem_line_fixture.h"
#include "platform/pc.h"
#include "support/uart_driver.h"
#include "platform/testing_line.h"

namespace modem_line {
namespace {

using namespace line_test;
using platform::PortIn;
using platform::PortOut;
using namespace platform;

TEST(ModemLineShim, IsActive) { EXPECT_TRUE(ShimActive()); }

using LineRegisters = ModemLineTest;

// With the modem-status interrupt on, every change of an input shows in
// IIR (00h) and in MSR's delta bits until MSR is read.
TEST_F(LineRegisters, ChangesRaiseTheModemStatusInterrupt) {
  struct Case {
    const char* what;
    uint32_t before;
    uint32_t after;
    uint8_t msr;  // as the first read after the change gives it
  };
  const Case cases[] = {
      {"CTS falls", kAllHigh, TIOCM_DSR | TIOCM_CAR, 0xA1},
      {"CTS rises", TIOCM_DSR | TIOCM_CAR, kAllHigh, 0xB1},
      {"DSR falls", kAllHigh, TIOCM_CTS | TIOCM_CAR, 0x92},
      {"DCD falls", kAllHigh, TIOCM_CTS | TIOCM_DSR, 0x38},
      {"RI's trailing edge", kAllHigh | TIOCM_RNG, kAllHigh, 0xB4},
      {"RI's leading edge sets no delta", kAllHigh, kAllHigh | TIOCM_RNG, 0xF0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::testing::Reset();
    platform::testing::SetEnv("VORTAN_COM1", line.slave);
    SetInputs(line, c.before);
    ProgramUart(kCom1, 12, 0x08);
    (void)PortIn(kCom1 + kMsr);
    EXPECT_EQ(PortIn(kCom1 + kIir), 0x01);
    SetInputs(line, c.after);
    WaitForLook();
    const bool delta = (c.msr & 0x0F) != 0;
    EXPECT_EQ(PortIn(kCom1 + kIir), delta ? 0x00 : 0x01);
    EXPECT_EQ(PortIn(kCom1 + kMsr), c.msr);
    EXPECT_EQ(PortIn(kCom1 + kMsr), c.msr & 0xF0) << "the read cleared the deltas";
    EXPECT_EQ(PortIn(kCom1 + kIir), 0x01);
  }
}

// A driver that reads MSR before every byte it sends (to test the carrier)
// must not swallow the change it was to be interrupted for.
TEST_F(LineRegisters, ReadingMsrOftenKeepsTheChangeForTheInterrupt) {
  ProgramUart(kCom1, 12, 0x08);
  (void)PortIn(kCom1 + kMsr);
  SetInput(line, TIOCM_CTS, false);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(PortIn(kCom1 + kMsr) & 0x0F, 0) << "nothing seen yet, or the interrupt came first";
    if (PortIn(kCom1 + kIir) == 0x00) break;
    Breathe();
  }
  WaitForLook();
  EXPECT_EQ(PortIn(kCom1 + kIir), 0x00);
  EXPECT_EQ(PortIn(kCom1 + kMsr), 0xA1);
}

TEST_F(LineRegisters, FallAndRiseBetweenTwoLooksStillLatchesTheDelta) {
  ProgramUart(kCom1, 12, 0x08);
  (void)PortIn(kCom1 + kMsr);
  SetInput(line, TIOCM_CTS, false);
  SetInput(line, TIOCM_CTS, true);
  SetInput(line, TIOCM_CAR, false);
  SetInput(line, TIOCM_CAR, true);
  WaitForLook();
  EXPECT_EQ(PortIn(kCom1 + kIir), 0x00);
  EXPECT_EQ(PortIn(kCom1 + kMsr), 0xB9) << "both lines high again, both deltas set";
}

TEST_F(LineRegisters, DeviceWithoutChangeCountsStillShowsChanges) {
  Refuse(line, kRefuseCounts);
  ProgramUart(kCom1, 12, 0x08);
  (void)PortIn(kCom1 + kMsr);
  SetInput(line, TIOCM_CAR, false);
  WaitForLook();
  EXPECT_EQ(PortIn(kCom1 + kIir), 0x00);
  EXPECT_EQ(PortIn(kCom1 + kMsr), 0x38);
}

TEST_F(LineRegisters, PollingDriverReadsTheLinesAtEachRead) {
  ProgramUart(kCom1, 12, 0x01);  // no modem-status interrupt
  EXPECT_EQ(PortIn(kCom1 + kMsr) & 0xF0, 0xB0);
  SetInput(line, TIOCM_CAR, false);
  Breathe();
  EXPECT_EQ(PortIn(kCom1 + kMsr), 0x38);
}

// The timed looks are paced: all inputs high, one every 100 ms; an input
// low (output may be held by it), one every few milliseconds; and a look
// that finds no change costs one request.
TEST_F(LineRegisters, LooksAtABoundedRate) {
  ProgramUart(kCom1, 12, 0x08);
  (void)PortIn(kCom1 + kMsr);
  const uint64_t quietStart = line.slot->modemRequests.load();
  const uint64_t start = platform::MonotonicMs();
  while (platform::MonotonicMs() - start < 1000) platform::IdleWait(1000);
  const uint64_t quiet = line.slot->modemRequests.load() - quietStart;
  EXPECT_GE(quiet, 9u);
  EXPECT_LE(quiet, 11u);
  SetInput(line, TIOCM_CTS, false);
  WaitForLook();
  (void)PortIn(kCom1 + kMsr);
  const uint64_t heldStart = line.slot->modemRequests.load();
  const uint64_t held = platform::MonotonicMs();
  while (platform::MonotonicMs() - held < 1000) platform::IdleWait(1000);
  const uint64_t looks = line.slot->modemRequests.load() - heldStart;
  EXPECT_GE(looks, 200u);
  EXPECT_LE(looks, 260u);
}

TEST_F(LineRegisters, McrDrivesDtrAndRts) {
  EXPECT_EQ(PortIn(kCom1 + kIir), 0x01);
  EXPECT_EQ(Outputs(line), 0u) << "nothing driven before the UART is programmed";
  struct Step {
    uint8_t mcr;
    uint32_t outputs;
  };
  const Step steps[] = {{0x0B, TIOCM_DTR | TIOCM_RTS}, {0x09, TIOCM_DTR}, {0x0A, TIOCM_RTS},
                        {0x0B, TIOCM_DTR | TIOCM_RTS}, {0x00, 0}};
  for (const Step& step : steps) {
    PortOut(kCom1 + kMcr, step.mcr);
    EXPECT_EQ(Outputs(line), step.outputs) << int{step.mcr};
  }
  const std::vector<OutputChange> changes = OutputChanges(line);
  ASSERT_GE(changes.size(), 5u);
  EXPECT_EQ(changes.back().outputs, 0u);
  for (size_t i = 1; i < changes.size(); ++i) EXPECT_LE(changes[i - 1].nanos, changes[i].nanos);
  EXPECT_EQ(platform::testing::LineHangUps(1), 1);
  EXPECT_EQ(PortIn(kCom1 + kMsr) & 0x80, 0x80) << "DTR fell on the device; its descriptor stays open";
}

uint32_t SlaveSpeed(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  struct termios2 settings {};
  ioctl(fd, TCGETS2, &settings);
  close(fd);
  return settings.c_ospeed;
}

void ProgramDivisor(uint16_t divisor) {
  PortOut(kCom1 + kLcr, kLcrDlab);
  PortOut(kCom1 + kDlm, static_cast<uint8_t>(divisor >> 8));
  PortOut(kCom1 + kDll, static_cast<uint8_t>(divisor & 0xFF));
  PortOut(kCom1 + kLcr, 0x03);
}

TEST_F(LineRegisters, DeviceThatRefusesASpeedRunsAtTheNearestItTakes) {
  Refuse(line, kRefuseOddSpeeds);
  struct Case {
    uint16_t divisor;
    uint32_t wanted;
    uint32_t running;
  };
  const Case cases[] = {{8, 14400, 9600}, {4, 28800, 19200}, {12, 9600, 9600}, {96, 1200, 1200}, {2, 57600, 57600}};
  ProgramUart(kCom1, 1, 0x01);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted);
    ProgramDivisor(c.divisor);
    EXPECT_EQ(SlaveSpeed(line.slave), c.running);
    uint32_t wanted = 0;
    uint32_t running = 0;
    EXPECT_EQ(platform::LineSpeedDiffers(kCom1, wanted, running), c.wanted != c.running);
    if (c.wanted != c.running) {
      EXPECT_EQ(wanted, c.wanted);
      EXPECT_EQ(running, c.running);
    }
  }
}

}  // namespace
}  // namespace modem_line
