// The PC's ports with scripted lines behind the UARTs: what answers where,
// when the line is connected, and the scripted far end's own model (its
// timing, its modem lines, a break). What every line does, the scripted
// one among them, is in tests/lines.
#include "platform/pc.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "support/uart_driver.h"
#include "platform/testing.h"
#include "platform/testing_line.h"
#include "platform/wait.h"

namespace platform {
namespace {

using namespace line_test;
using namespace platform::testing;

// Programs a modelled UART through raw port reads and writes and checks the exact register values
// a driver would see. A test puts a scripted line behind COM1, programs the UART, feeds or drains
// the line, then lets time pass with DelayMs or IdleWait. The two interrupt handlers run during
// those calls and leave their results in globals, so a test that uses them sets the globals before
// it attaches the line. Hex values such as 0x63 are sums of status bits.
uint8_t Lsr(uint16_t base) { return PortIn(base + kLsr); }

TEST(PcPorts, AbsentUartReadsFFAtEveryRegister) {
  MakeUartAbsent(2);
  PortOut(kCom2 + kMcr, 0x0B);
  PortOut(kCom2 + kLcr, 0x03);
  for (uint16_t offset = 0; offset < 8; ++offset) {
    EXPECT_EQ(PortIn(kCom2 + offset), 0xFF) << "offset " << offset;
  }
  EXPECT_NE(PortIn(kCom2 + kIir) & 0xF8, 0) << "what a driver's open takes for no UART";
}

TEST(PcPorts, BackendThatCannotOpenIsAnAbsentUart) {
  // Both ends stay open until the ports have been read, so the third value names a live descriptor
  // that is a pipe and no socket.
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const std::string values[4] = {"/nonexistent/ttyS9", "/dev/null", "fd:" + std::to_string(pipeEnds[0]),
                                 "fd:987"};
  const uint16_t bases[4] = {kCom1, kCom2, kCom3, kCom4};
  for (int i = 0; i < 4; ++i) SetEnv("VORTAN_COM" + std::to_string(i + 1), values[i]);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(PortIn(bases[i] + kIir), 0xFF) << values[i];
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

TEST(PcPorts, UnusedPortsReadFF) {
  EXPECT_EQ(PortIn(0x3F0), 0xFF);
  EXPECT_EQ(PortIn(0x300), 0xFF);
  PortOut(0x300, 0x12);
}

TEST(PcPorts, PicStartsWithTheComIrqsMasked) {
  // Bits 3 and 4 are IRQ 3 and 4; the start mask 0xB8 has both set.
  EXPECT_EQ(PortIn(0x21) & 0x18, 0x18);
  EXPECT_EQ(GetVector(0x0C), nullptr);
  EXPECT_TRUE(InterruptsAllowed());
}

TEST(ScriptedLine, NothingReachesTheLineUntilTheUartIsProgrammed) {
  AttachScriptedLine(1);
  LineSend(1, "ab");
  PortOut(kCom1 + kIer, 0x01);
  PortOut(kCom1, 'x');             // dropped: the UART is not connected yet
  PortOut(kCom1 + kMcr, 0x01);
  PortOut(kCom1 + kMcr, 0x00);
  EXPECT_EQ(Lsr(kCom1) & 0x01, 0) << "no byte taken from the line";
  EXPECT_EQ(LineTake(1), "");
  EXPECT_EQ(LineHangUps(1), 0);
  EXPECT_TRUE(LineDtr(1)) << "the board's DTR stays";
  // DTR, RTS and OUT2 together connect the UART. DTR alone, raised and dropped above, neither took
  // a byte nor counted as a hang-up.
  PortOut(kCom1 + kMcr, 0x0B);
  EXPECT_EQ(Lsr(kCom1) & 0x01, 0x01);
  EXPECT_EQ(PortIn(kCom1), 'a');
  PortOut(kCom1, 'y');
  EXPECT_EQ(LineTake(1), "y");
}

TEST(ScriptedLine, ReceiveInterruptOffLeavesTheRestOnTheLine) {
  AttachScriptedLine(1);
  ProgramUart(kCom1, 12, 0x01);
  LineSend(1, "abc");
  // This service point moves 'a' into RBR while the receive interrupt is still on, so 'a' can be
  // read after IER is cleared.
  PortIn(kCom1 + kLsr);
  PortOut(kCom1 + kIer, 0x00);  // the port closed with DTR left up
  EXPECT_EQ(PortIn(kCom1), 'a');
  for (int i = 0; i < 20; ++i) DelayMs(1);
  EXPECT_EQ(Lsr(kCom1) & 0x01, 0) << "the caller's type-ahead stays on the line";
}

TEST(ScriptedLine, PacedReceiveOverrunsAReceiverNobodyReads) {
  AttachScriptedLine(1);
  LineSetPaced(1, true);
  ProgramUart(kCom1, 12, 0x01);  // 9600: a character every 1.04 ms
  LineSend(1, "AB");
  DelayMs(1);
  EXPECT_EQ(Lsr(kCom1) & 0x01, 0) << "the first byte is still on its way";
  DelayMs(2);
  // 'A' is complete at 1.04 ms and 'B' at 2.08 ms, so by 3 ms 'B' has replaced the unread 'A'.
  // 0x63 is DR 0x01, OE 0x02, THRE 0x20 and TEMT 0x40.
  EXPECT_EQ(Lsr(kCom1), 0x63) << "DR and OE";
  EXPECT_EQ(PortIn(kCom1), 'B');
}

std::string Received;
std::vector<uint8_t> LineStatuses;
// Serves sources until IIR's bit 0 says none is pending: 0x04 is a received byte, 0x06 a line
// status, which the LSR read clears. Interrupts are held before the end of interrupt so that a
// source still pending is not delivered on top of this run.
void ReceiveHandler() {
  for (uint8_t iir = PortIn(kCom1 + kIir); !(iir & 0x01); iir = PortIn(kCom1 + kIir)) {
    if (iir == 0x04) Received += static_cast<char>(PortIn(kCom1));
    if (iir == 0x06) LineStatuses.push_back(PortIn(kCom1 + kLsr));
  }
  HoldInterrupts();
  EndOfInterrupt();
}

TEST(ScriptedLine, PacedReceiveKeepsUpWithAnInterruptDrivenReader) {
  Received.clear();
  LineStatuses.clear();
  AttachScriptedLine(1);
  LineSetPaced(1, true);
  SetVector(0x0C, ReceiveHandler);
  ProgramUart(kCom1, 1, 0x05);  // 115200: eleven characters in every millisecond
  UnmaskIrq(4);
  std::string sent;
  // 7 is coprime with 256, so the 300 characters cover every byte value, nulls included. At 11.52
  // characters a millisecond they need about 26 ms of the 40 allowed.
  for (int i = 0; i < 300; ++i) sent += static_cast<char>(i * 7);
  LineSend(1, sent);
  DelayMs(40);
  EXPECT_EQ(Received, sent);
  EXPECT_TRUE(LineStatuses.empty()) << "no overrun while interrupts are allowed";
}

TEST(ScriptedLine, PacedReceiveOverrunsWhileInterruptsAreHeld) {
  Received.clear();
  LineStatuses.clear();
  AttachScriptedLine(1);
  LineSetPaced(1, true);
  SetVector(0x0C, ReceiveHandler);
  ProgramUart(kCom1, 12, 0x05);
  UnmaskIrq(4);
  LineSend(1, "1234");
  const bool held = HoldInterrupts();
  // Four characters take 4.17 ms, so all arrive while interrupts are held, each replacing the
  // last. The handler then finds one overrun status and '4'.
  DelayMs(5);
  RestoreInterrupts(held);
  EXPECT_EQ(Received, "4");
  ASSERT_EQ(LineStatuses.size(), 1u);
  EXPECT_EQ(LineStatuses[0] & 0x02, 0x02);
}

TEST(ScriptedLine, PacedTransmitterTakesACharacterTime) {
  AttachScriptedLine(1);
  LineSetTransmitPaced(1, true);
  ProgramUart(kCom1, 12, 0x00);
  PortOut(kCom1, 'x');
  EXPECT_EQ(Lsr(kCom1), 0x20) << "THR moved on at once; the shift register is busy";
  DelayMs(1);
  EXPECT_EQ(LineTake(1), "");
  DelayMs(1);
  EXPECT_EQ(LineTake(1), "x");
  EXPECT_EQ(Lsr(kCom1), 0x60);
}

std::string ToSend;
// Reading IIR as 0x02 also clears that source, so the loop ends even when ToSend is empty and
// nothing is written.
void TransmitHandler() {
  for (uint8_t iir = PortIn(kCom1 + kIir); !(iir & 0x01); iir = PortIn(kCom1 + kIir)) {
    if (iir == 0x02 && !ToSend.empty()) {
      PortOut(kCom1, static_cast<uint8_t>(ToSend.front()));
      ToSend.erase(0, 1);
    }
  }
  HoldInterrupts();
  EndOfInterrupt();
}

TEST(ScriptedLine, PacedTransmitKeepsTheProgrammedSpeed) {
  ToSend = std::string(96, 'z');
  AttachScriptedLine(1);
  LineSetTransmitPaced(1, true);
  SetVector(0x0C, TransmitHandler);
  ProgramUart(kCom1, 12, 0x00);
  UnmaskIrq(4);
  const uint64_t start = MonotonicMs();
  // THR is already empty, so switching its interrupt on raises one at once, and that sends the
  // first character.
  PortOut(kCom1 + kIer, 0x02);
  std::string sent;
  while (sent.size() < 96 && MonotonicMs() - start < 1000) {
    IdleWait(1000);
    sent += LineTake(1);
  }
  EXPECT_EQ(sent, std::string(96, 'z'));
  const uint64_t elapsed = MonotonicMs() - start;  // 96 characters of 1.0417 ms
  EXPECT_GE(elapsed, 100u);
  EXPECT_LE(elapsed, 101u);
}

TEST(ScriptedLine, ModemLinesRaiseTheModemStatusSource) {
  AttachScriptedLine(1);
  ProgramUart(kCom1, 12, 0x08);
  EXPECT_EQ(PortIn(kCom1 + kIir), 0x01);
  LineSetCts(1, false);
  EXPECT_EQ(PortIn(kCom1 + kIir), 0x00);
  // DCD 0x80 and DSR 0x20 are still high, CTS is low and its change bit 0x01 is set. The read
  // clears the change bits, so 0x1B below is CTS 0x10 with new changes of CTS 0x01, DSR 0x02 and
  // DCD 0x08.
  EXPECT_EQ(PortIn(kCom1 + kMsr), 0xA1);
  LineSetDsr(1, false);
  LineSetDcd(1, false);
  LineSetCts(1, true);
  EXPECT_EQ(PortIn(kCom1 + kMsr), 0x1B);
  EXPECT_EQ(PortIn(kCom1 + kIir), 0x01);
}

TEST(ScriptedLine, BreakArrivesAsANullWithBreakAndFramingBits) {
  AttachScriptedLine(1);
  ProgramUart(kCom1, 12, 0x05);
  LineSend(1, "a");
  LineSendBreak(1);
  DelayMs(0);
  EXPECT_EQ(PortIn(kCom1), 'a');
  EXPECT_EQ(PortIn(kCom1 + kIir), 0x06);
  // DR 0x01, framing 0x08, break 0x10, THRE 0x20 and TEMT 0x40. They show only after 'a' is read,
  // since the break waits behind it.
  EXPECT_EQ(Lsr(kCom1), 0x79);
  EXPECT_EQ(PortIn(kCom1), 0x00);
}

TEST(ScriptedLine, LineNoiseInEveryRegisterNeitherCrashesNorGrows) {
  AttachScriptedLine(1);
  ProgramUart(kCom1, 1, 0x0F);
  LineSetPaced(1, true);
  uint32_t seed = 12345;
  // Takes bits 16 to 23 because the low bits of such a generator repeat after short periods.
  auto next = [&seed] { return seed = seed * 1103515245 + 12345, static_cast<uint8_t>(seed >> 16); };
  for (int i = 0; i < 20000; ++i) {
    const uint8_t choice = next();
    if (choice < 64) LineSend(1, std::string(1, static_cast<char>(next())));
    else if (choice < 128) PortIn(static_cast<uint16_t>(kCom1 + (next() & 7)));
    else if (choice < 160) PortOut(static_cast<uint16_t>(kCom1 + (next() & 7)), next());
    else if (choice < 170) LineSetDcd(1, next() & 1);
    else DelayMs(next() & 1);
    ASSERT_EQ(PortIn(kCom1 + kIir) & 0xF0, 0) << "IIR's high bits stay 0";
  }
  // A pass writes at most one register, so 20000 passes cannot send more bytes than that.
  EXPECT_LE(LineTake(1).size(), 20000u);
}

}  // namespace
}  // namespace platform
