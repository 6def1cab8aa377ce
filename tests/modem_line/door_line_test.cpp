// The serial driver and the caller's I/O over the modem-line test line:
// CTS and DSR flow control both ways, DTR and RTS at open, close and
// hang-up, carrier loss at a prompt and during output, and a device that
// vanishes, refuses its requests or flaps its lines. The test clock runs;
// the line is real.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "caller/caller.h"
#include "caller/caller_state.h"
#include "cmdlog/activity_log.h"
#include "host/door_info.h"
#include "modem_line_fixture.h"
#include "platform/testing.h"
#include "serial/serial.h"
#include "util/clock_text.h"

namespace modem_line {
namespace {

using line_test::Breathe;
using platform::testing::ProgramEnded;

constexpr uint32_t kDtrRts = TIOCM_DTR | TIOCM_RTS;

std::string Pattern(size_t length) {
  std::string bytes;
  for (size_t i = 0; i < length; ++i) bytes += static_cast<char>('A' + i % 26);
  return bytes;
}

class DoorOnModemLine : public ModemLineTest {
 protected:
  // The door's start-up and its open of COM1, with the flow control the
  // door file asks for (an unlocked DTE: CTS, DTR and RTS flow on).
  void StartDoor(int32_t speed = 38400, bool dteLocked = false) {
    InitSerial();
    InitCallerIO();
    DoorInfo = DoorInfoRecord{};
    DoorInfo.comPort = 1;
    DoorInfo.baudRate = speed;
    DoorInfo.maxBaud = speed;
    DoorInfo.dteLocked = dteLocked;
    DoorInfo.minutesThisCall = 60;
    DoorInfo.logonSeconds = SecondsSinceMidnight();
    OpenCallerPort();
  }
  // What the far end has received so far.
  std::string FarTakes() {
    char buffer[4096];
    for (ssize_t n; (n = read(line.master, buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<size_t>(n));
    return received;
  }
  void FarSends(std::string_view bytes) const {
    ASSERT_EQ(write(line.master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Platform calls with real breaths until `done` or a few seconds of real time.
  template <typename Done>
  bool Until(Done done) {
    const line_test::Deadline deadline = line_test::SecondsFromNow(5);
    while (!done()) {
      if (line_test::Passed(deadline)) return false;
      Breathe();
    }
    return true;
  }
  // Runs a piece of the door until it ends the program; gives the code.
  template <typename Door>
  int Ends(Door door) {
    try {
      door();
    } catch (const ProgramEnded& ended) {
      return ended.code;
    }
    return -1;
  }
  std::string received;
};

TEST_F(DoorOnModemLine, DtrAndRtsAtOpenKeepDtrCloseAndHangUp) {
  struct Case {
    const char* what;
    void (*close)();
    uint32_t after;
  };
  const Case cases[] = {
      {"a normal end keeps the modem's call", [] { CloseCallerPort(); }, kDtrRts},
      {"a close drops DTR and RTS", [] { ClosePort(1); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::testing::Reset();
    CloseModemLine(line);
    line = OpenModemLine();
    platform::testing::SetEnv("VORTAN_COM1", line.slave);
    StartDoor();
    EXPECT_EQ(Outputs(line), kDtrRts) << "raised at the open";
    const uint64_t opened = MonotonicNanos();
    c.close();
    EXPECT_EQ(Outputs(line), c.after);
    const std::vector<OutputChange> changes = OutputChanges(line);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back().outputs, c.after);
    if (c.after == 0) {
      EXPECT_GE(changes.back().nanos, opened);
    }
  }
}

TEST_F(DoorOnModemLine, HangUpDropsDtrAfterTheModemCommands) {
  StartDoor();
  EXPECT_EQ(Ends([] { HangUp(); }), 0);
  EXPECT_EQ(FarTakes(), "\x01\x01\x01" "ATH\r");
  EXPECT_EQ(Outputs(line), 0u);
}

// A line hold stops the transmitter with at most the byte being sent and
// the one in THR let out, and lets it go within a few milliseconds of
// the line's rise. The far end lowers the line itself, in the middle of
// the output.
TEST_F(DoorOnModemLine, LineHoldsStopAndRestartOutput) {
  struct Case {
    const char* what;
    uint32_t input;
    bool SerialPort::*flow;
  };
  const Case cases[] = {
      {"CTS", TIOCM_CTS, &SerialPort::CtsFlow},
      {"DSR", TIOCM_DSR, &SerialPort::DsrFlow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::testing::Reset();
    CloseModemLine(line);
    line = OpenModemLine();
    received.clear();
    platform::testing::SetEnv("VORTAN_COM1", line.slave);
    InitSerial();
    PortTable[1].*c.flow = true;
    ASSERT_TRUE(OpenPort(1, 38400, 8, 1, 'N'));
    LowerAfterBytes(line, c.input, 500);
    const std::string text = Pattern(2000);
    for (char ch : text) ASSERT_TRUE(PortWrite(1, static_cast<uint8_t>(ch)));
    for (int i = 0; i < 50; ++i) Breathe();
    const size_t stopped = FarTakes().size();
    EXPECT_GE(stopped, 500u);
    EXPECT_LE(stopped, 502u) << "the byte being sent and the one in THR";
    if (c.input == TIOCM_CTS) {
      EXPECT_EQ(BytesWhileCtsLow(line), stopped - 500);
    }
    for (int i = 0; i < 50; ++i) Breathe();
    EXPECT_EQ(FarTakes().size(), stopped) << "held";
    SetInput(line, c.input, true);
    const uint64_t rose = platform::MonotonicMs();
    while (FarTakes().size() == stopped && platform::MonotonicMs() - rose < 1000) platform::IdleWait(1000);
    EXPECT_LE(platform::MonotonicMs() - rose, 20u) << "resumes soon after the rise";
    ASSERT_TRUE(Until([&] { return FarTakes().size() >= text.size(); }));
    EXPECT_TRUE(received == text);
    ClosePort(1);
  }
}

// The other way: the door lowers RTS (and sends XOFF) when its ring fills,
// and raises it once the ring has been read below half.
TEST_F(DoorOnModemLine, RingFillingLowersRtsAndReadingRaisesIt) {
  StartDoor();
  FarSends(Pattern(3500));
  ASSERT_TRUE(Until([&] { return (Outputs(line) & TIOCM_RTS) == 0; }));
  EXPECT_EQ(Outputs(line), 0u) << "DTR too, as the door file asks";
  ASSERT_TRUE(Until([&] { return FarTakes().find('\x13') != std::string::npos; }));
  std::string taken;
  uint8_t byte = 0;
  ASSERT_TRUE(Until([&] {
    while (PortRead(1, byte)) taken += static_cast<char>(byte);
    return taken.size() >= 3500;
  }));
  EXPECT_EQ(taken, Pattern(3500));
  EXPECT_EQ(Outputs(line), kDtrRts);
  EXPECT_NE(FarTakes().find('\x11'), std::string::npos);
  const std::vector<OutputChange> changes = OutputChanges(line);
  ASSERT_GE(changes.size(), 3u);
  EXPECT_LE(changes[changes.size() - 2].nanos, changes.back().nanos);
}

uint64_t DroppedAtMs = 0;

void DropCarrier(void* context) {
  SetInput(*static_cast<ModemLine*>(context), TIOCM_CAR, false);
  DroppedAtMs = platform::MonotonicMs();
}

TEST_F(DoorOnModemLine, CarrierLossAtAPromptEndsTheCallWithinASecond) {
  StartDoor();
  platform::testing::AtMs(platform::MonotonicMs() + 5000, DropCarrier, &line);
  EXPECT_EQ(Ends([] { WaitKey(); }), 0);
  EXPECT_LE(platform::MonotonicMs() - DroppedAtMs, 1000u);
}

TEST_F(DoorOnModemLine, CarrierLossDuringOutputEndsTheCallWithinASecond) {
  struct Case {
    const char* what;
    bool ctsHeld;  // else the far end stops reading and the pty fills
  };
  for (const Case& c : {Case{"held by CTS", true}, Case{"a far end that stops reading", false}}) {
    SCOPED_TRACE(c.what);
    platform::testing::Reset();
    CloseModemLine(line);
    line = OpenModemLine();
    platform::testing::SetEnv("VORTAN_COM1", line.slave);
    StartDoor();
    if (c.ctsHeld) SetInput(line, TIOCM_CTS, false);
    platform::testing::AtMs(platform::MonotonicMs() + 3000, DropCarrier, &line);
    EXPECT_EQ(Ends([] {
                for (;;) SendText(Pattern(200));
              }),
              0);
    EXPECT_LE(platform::MonotonicMs() - DroppedAtMs, 1000u);
    EXPECT_NE(platform::testing::TakeConsoleOutput().find("Carrier not detected anymore"), std::string::npos);
  }
}

// A device that vanishes: its reads fail, and so do its modem requests.
TEST_F(DoorOnModemLine, DeviceThatVanishesEndsAsCarrierLoss) {
  StartDoor();
  SendText("Hello\r\n");
  close(line.master);
  line.master = -1;
  Refuse(line, kRefuseGetLines | kRefuseSetLines | kRefuseCounts);
  const uint64_t gone = platform::MonotonicMs();
  EXPECT_EQ(Ends([] { WaitKey(); }), 0);
  EXPECT_LE(platform::MonotonicMs() - gone, 1000u);
}

TEST_F(DoorOnModemLine, DeviceThatRefusesItsRequestsStillCarriesTheCall) {
  Refuse(line, kRefuseSetLines | kRefuseCounts);
  StartDoor();
  SendText("Hello\r\n");
  ASSERT_TRUE(Until([&] { return FarTakes() == "Hello\r\n"; }));
  FarSends("2");
  EXPECT_EQ(WaitKey(), '2');
  CloseCallerPort();
}

void Flap(void* context) {
  const ModemLine& line = *static_cast<ModemLine*>(context);
  const uint32_t flapping = TIOCM_CTS | TIOCM_DSR | TIOCM_RNG;
  SetInputs(line, Inputs(line) ^ flapping);
  if (platform::MonotonicMs() < 20000) platform::testing::AtMs(platform::MonotonicMs() + 1, Flap, context);
}

// Lines that flap every millisecond neither hang nor crash the door: the
// output goes out whole, in order, while the transmitter stops and starts.
TEST_F(DoorOnModemLine, LinesFlappingEveryMillisecond) {
  StartDoor();
  platform::testing::AtMs(platform::MonotonicMs() + 1, Flap, &line);
  const std::string line80 = Pattern(78) + "\r\n";
  std::string text;
  for (int i = 0; i < 250; ++i) {
    SendText(line80);
    text += line80;
  }
  SetInputs(line, kAllHigh);
  const bool whole = Until([&] { return FarTakes().size() >= text.size(); });
  const SerialPort& p = PortTable[1];
  EXPECT_TRUE(whole) << received.size() << " hold " << p.CtsHold << p.DsrHold << " en " << p.TxEnabled << " idle "
                     << p.TxIdle << " count " << PortTxCount(1);
  EXPECT_TRUE(received == text);
  EXPECT_FALSE(CallerIo.outputGivenUp);
  CloseCallerPort();
}

TEST_F(DoorOnModemLine, RefusedSpeedIsShownAndLogged) {
  Refuse(line, kRefuseOddSpeeds);
  LogPath = "C:\\VORTAN.LOG";
  StartDoor(14400, true);
  const std::string text = "Port speed 14400 not taken by the line - running at 9600";
  EXPECT_NE(platform::testing::TakeConsoleOutput().find(text + "\r\n"), std::string::npos);
  EXPECT_NE(Read("VORTAN.LOG").find(".   " + text + "\r\n"), std::string::npos);
  CloseCallerPort();
}

}  // namespace
}  // namespace modem_line
