// The caller I/O start-up, OpenCallerPort's settings and failures,
// CloseCallerPort keeping DTR, the order of the exit steps, and the signal
// actions.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "caller/caller_test_fixture.h"
#include "fileio/open_retrying.h"
#include "fileio/share_mode.h"
#include "platform/dos_codes.h"
#include "platform/pc.h"
#include "platform/program_exit.h"
#include "platform/uart_registers.h"

namespace {

using CallerPortTest = CallerTest;
using platform::kCom1Base;

// The divisor latch of COM1, read as a program would.
uint16_t Divisor() {
  const uint8_t lcr = platform::PortIn(kCom1Base + 3);
  platform::PortOut(kCom1Base + 3, lcr | 0x80);
  const uint16_t divisor =
      static_cast<uint16_t>(platform::PortIn(kCom1Base) | platform::PortIn(kCom1Base + 1) << 8);
  platform::PortOut(kCom1Base + 3, lcr);
  return divisor;
}

TEST_F(CallerPortTest, OpensWithTheDoorsSettings) {
  struct Row {
    bool dteLocked;
    int32_t baudRate, maxBaud;
    uint16_t divisor;
    bool hardwareFlow;  // CTS and DTR flow control
  };
  const Row rows[] = {
      {false, 2400, 38400, 3, true},
      {true, 19200, 38400, 6, false},
      {true, 115200, 9600, 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.baudRate);
    Restart();
    DoorInfo.dteLocked = row.dteLocked;
    DoorInfo.baudRate = row.baudRate;
    DoorInfo.maxBaud = row.maxBaud;
    OpenLine();
    const SerialPort& p = PortTable[1];
    EXPECT_EQ(Divisor(), row.divisor);
    EXPECT_EQ(platform::PortIn(kCom1Base + 3), 0x03) << "8 data bits, 1 stop bit, no parity";
    EXPECT_EQ(p.RxSize, 4000);
    EXPECT_EQ(p.TxSize, 4000);
    EXPECT_TRUE(p.ObeyXonXoff);
    EXPECT_TRUE(p.SendXonXoff);
    EXPECT_FALSE(p.PassXonXoff);
    EXPECT_EQ(p.CtsFlow, row.hardwareFlow);
    EXPECT_EQ(p.DtrFlow, row.hardwareFlow);
    EXPECT_TRUE(p.RtsFlow);
    EXPECT_TRUE(line::LineDtr(1));
    EXPECT_TRUE(line::LineRts(1));
  }
}

// XON and XOFF from the caller steer the output and never reach the door.
TEST_F(CallerPortTest, CallersXonXoffSteerTheOutputAndAreNotPassedOn) {
  OpenLine();
  CallerSends("\x13");
  SendText("AB");
  EXPECT_EQ(Sent(), "");
  CallerSends("\x11" "1");
  EXPECT_EQ(Sent(), "AB");
  EXPECT_EQ(WaitKey(), '1');
}

TEST_F(CallerPortTest, AFailedOpenShowsWhyAndEnds) {
  struct Row {
    uint8_t comPort;
    bool absent;  // no UART answers at COM1
    const char* screen;
  };
  const Row rows[] = {
      {5, false,
       "Port failed the open - 001\r\nPort open error: 1\r\nPortnumber is 5\r\nAborting program...\r\n"},
      {1, true,
       "Port failed the open - 001\r\nPort open error: 8\r\nPortnumber is 1\r\nAborting program...\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(int{row.comPort});
    Restart();
    if (row.absent) line::MakeUartAbsent(1);
    DoorInfo.comPort = row.comPort;
    EXPECT_EQ(EndCode([] { OpenCallerPort(); }), 0);
    EXPECT_EQ(Screen(), row.screen);
  }
}

TEST_F(CallerPortTest, LocalModeOpensNothingAndSaysSoUnderDebug) {
  struct Row {
    const char* commandLine;
    const char* screen;
  };
  const Row rows[] = {
      {" /DEBUG", "Port not opened - a local connection is made\r\n"},
      {" /NOLOG", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.commandLine);
    Restart();
    GoLocal();
    CommandLine = row.commandLine;
    OpenCallerPort();
    EXPECT_EQ(Screen(), row.screen);
    EXPECT_FALSE(PortTable[1].IsOpen);
    CloseCallerPort();
    EXPECT_EQ(Sent(), "");
  }
}

// The normal end: the port closes after its last bytes with DTR left up,
// and the serial exit step then finds nothing to close.
TEST_F(CallerPortTest, CloseCallerPortKeepsTheCallForTheBoard) {
  OpenLine();
  line::LineSetTransmitPaced(1, true);
  SendText("One second please...\r\n");
  CloseCallerPort();
  EXPECT_FALSE(PortTable[1].IsOpen);
  platform::DelayMs(10);  // the UART finishes the character it holds
  EXPECT_EQ(Sent(), "One second please...\r\n");
  EXPECT_EQ(EndCode([] { platform::EndProgram(0); }), 0);
  EXPECT_TRUE(line::LineDtr(1));
  EXPECT_TRUE(line::LineRts(1));
  EXPECT_EQ(line::LineHangUps(1), 0);
}

std::vector<std::string>& Steps() {
  static std::vector<std::string> steps;
  return steps;
}

std::string PortAndConsole() {
  return std::string(PortTable[1].IsOpen ? "port open" : "port closed") +
         (ConsoleFile.mode == TextMode::kClosed ? ", console closed" : ", console open");
}

// The caller's step closes ConsoleFile before the serial driver's step
// closes the port, and each runs once.
TEST_F(CallerPortTest, ExitStepsRunInTheReverseOrderOfInstallation) {
  Steps().clear();
  platform::testing::Reset();
  platform::AddExitStep([] { Steps().push_back("first: " + PortAndConsole()); });
  line::AttachScriptedLine(1);
  InitSerial();
  platform::AddExitStep([] { Steps().push_back("between: " + PortAndConsole()); });
  InitCallerIO();
  platform::AddExitStep([] { Steps().push_back("last: " + PortAndConsole()); });
  OpenLine();
  EXPECT_EQ(EndCode([] { platform::EndProgram(0); }), 0);
  const std::vector<std::string> expected = {
      "last: port open, console open",
      "between: port open, console closed",
      "first: port closed, console closed",
  };
  EXPECT_EQ(Steps(), expected);
  EXPECT_EQ(platform::testing::ExitStepsRun(), 5);
}

TEST_F(CallerPortTest, StartUpEmptiesTheStatusTextsAndOpensTheConsole) {
  StatusLabel = " JOHN DOE ";
  StatusTitle = "VORTAN";
  TimeAdjustSeconds = -600;
  OutputInterrupted = true;
  InitCallerIO();
  EXPECT_EQ(StatusLabel, "");
  EXPECT_EQ(StatusTitle, "");
  EXPECT_EQ(TimeAdjustSeconds, 0);
  EXPECT_FALSE(OutputInterrupted);
  EXPECT_EQ(ConsoleFile.mode, TextMode::kOutput);
  GoLocal();
  SendText("\x1b[0mhello");
  EXPECT_EQ(Screen(), "\x1b[0mhello");
}

// A stop signal ends the door as Alt-F2 does; a hang-up makes the carrier
// read lost, so the next operation ends as a lost carrier does; in local
// mode a hang-up ends the door at once.
TEST_F(CallerPortTest, SignalActions) {
  OpenLine();
  EXPECT_EQ(EndCode([] { StopDoor(); }), 0);
  EXPECT_FALSE(line::LineDtr(1));

  Restart();
  OpenLine();
  HostHungUp();
  EXPECT_EQ(Screen(), "");
  EXPECT_EQ(EndCode([] { SendText("Hi"); }), 0);
  EXPECT_EQ(Screen(), "\r\nCarrier not detected anymore\r\nAborting processing\r\n");
  EXPECT_EQ(Sent(), "");
  EXPECT_FALSE(line::LineDtr(1));

  Restart();
  OpenLine();
  HostHungUp();
  EXPECT_EQ(EndCode([] { WaitKey(); }), 0);
  EXPECT_EQ(Screen(), "\r\n");

  Restart();
  GoLocal();
  EXPECT_EQ(EndCode([] { HostHungUp(); }), 0);
}

// A file another node holds (a node stopped in its claim holds it for as
// long as it is stopped) is not waited for once the caller has gone: the
// retrying open ends at the try after the drop, bounded or not.
TEST_F(CallerPortTest, ARetryForABusyFileEndsOnceTheCallerHasGone) {
  struct Case {
    const char* what;
    void (*drop)();
  };
  const Case cases[] = {
      {"the carrier drops", [] { line::LineSetDcd(1, false); }},
      {"the host tells of a hang-up", [] { HostHungUp(); }},
  };
  for (const Case& c : cases) {
    for (const RetryLimit limit : {RetryBounded, RetryForever}) {
      SCOPED_TRACE(c.what);
      Restart();
      OpenLine();
      const uint64_t start = platform::MonotonicMs();
      At(start + 2000, c.drop);
      int tries = 0;
      const uint16_t rc = OpenRetrying(ShareReadDenyWrite, limit, [&] {
        // busy for over an hour, so that a retry the drop does not end ends
        return ++tries < 10000 ? platform::kCriticalSharingViolation : uint16_t{0};
      });
      EXPECT_EQ(rc, platform::kCriticalSharingViolation);
      // 0 to 100 ms a try every 50 us, then 125, 175, 275, 500 ms, then
      // every 500 ms: the try at 2 s is the first after the drop.
      EXPECT_EQ(tries, 2008);
      EXPECT_EQ(platform::MonotonicMs() - start, 2000u);
    }
  }
  // In local mode there is no line to lose.
  Restart();
  GoLocal();
  OpenCallerPort();
  int tries = 0;
  EXPECT_EQ(OpenRetrying(ShareReadDenyWrite, RetryForever,
                         [&] { return ++tries < 10 ? platform::kAccessDenied : uint16_t{0}; }),
            0);
  EXPECT_EQ(tries, 10);
}

}  // namespace
