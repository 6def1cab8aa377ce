// Opening and closing ports, and the exit step that closes them, against
// the simulated PC with scripted lines.
#include "serial/port_open.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "platform/clock.h"
#include "platform/heap.h"
#include "platform/pc.h"
#include "platform/program_exit.h"
#include "platform/testing.h"
#include "platform/testing_line.h"
#include "platform/uart_registers.h"
#include "serial/serial_test_fixture.h"

namespace {

namespace line = platform::testing;

using platform::kCom1Base;
using platform::kCom3Base;
using platform::kDll;
using platform::kDlm;
using platform::kIer;
using platform::kLcr;
using platform::kMcr;


// One call of OpenPort and the state it meets. The ring sizes go into the port's table entry, heap
// is the budget in bytes, absent removes the UART, and expected is the PortOpenError code, 0 for
// success.
struct OpenCase {
  const char* what;
  uint16_t port;
  int32_t speed;
  uint16_t dataBits;
  uint16_t stopBits;
  char parity;
  uint16_t rxSize;
  uint16_t txSize;
  uint32_t heap;
  bool absent;
  uint8_t expected;
};

// Far more than the largest pair of rings in the table needs, so the heap does not decide the rows
// that use it.
constexpr uint32_t kHeap = 640'000;

// Rows named "... before ..." carry several faults at once and pin the order of the checks: speed
// 49 with 9 data bits, parity X, rings of 1, no heap and no UART must still give 2. For the heap,
// 4000 + 4000 fits a budget of 8000 exactly; with 7999 the probe takes the receive ring, finds
// 3999 left for 4000 and gives 7.
const OpenCase kOpenCases[] = {
    {"plain 8N1", 1, 9600, 8, 1, 'N', 4000, 4000, kHeap, false, 0},
    {"port 0", 0, 9600, 8, 1, 'N', 4000, 4000, kHeap, false, 1},
    {"port 5 before a bad speed", 5, 10, 8, 1, 'N', 4000, 4000, kHeap, false, 1},
    {"speed 50", 1, 50, 8, 1, 'N', 4000, 4000, kHeap, false, 0},
    {"speed 115200", 1, 115200, 8, 1, 'N', 4000, 4000, kHeap, false, 0},
    {"speed 49", 1, 49, 8, 1, 'N', 4000, 4000, kHeap, false, 2},
    {"speed 115201", 1, 115201, 8, 1, 'N', 4000, 4000, kHeap, false, 2},
    {"negative speed", 1, -9600, 8, 1, 'N', 4000, 4000, kHeap, false, 2},
    {"speed before data bits", 1, 49, 9, 3, 'X', 1, 1, 0, true, 2},
    {"4 data bits", 1, 9600, 4, 1, 'N', 4000, 4000, kHeap, false, 3},
    {"9 data bits", 1, 9600, 9, 1, 'N', 4000, 4000, kHeap, false, 3},
    {"data bits before stop bits", 2, 9600, 9, 3, 'X', 1, 1, 0, true, 3},
    {"0 stop bits", 1, 9600, 8, 0, 'N', 4000, 4000, kHeap, false, 4},
    {"3 stop bits", 1, 9600, 8, 3, 'N', 4000, 4000, kHeap, false, 4},
    {"stop bits before parity", 3, 9600, 5, 3, 'X', 1, 1, 0, true, 4},
    {"parity X", 1, 9600, 8, 1, 'X', 4000, 4000, kHeap, false, 5},
    {"parity M", 1, 9600, 8, 1, 'M', 4000, 4000, kHeap, false, 5},
    {"lower-case parity", 1, 9600, 8, 1, 'e', 4000, 4000, kHeap, false, 0},
    {"parity before ring sizes", 4, 9600, 8, 2, 'x', 1, 1, 0, true, 5},
    {"receive ring of 1", 1, 9600, 8, 1, 'N', 1, 4000, kHeap, false, 6},
    {"transmit ring of 32768", 1, 9600, 8, 1, 'N', 4000, 32768, kHeap, false, 6},
    {"rings of 2 and 32767", 1, 9600, 8, 1, 'N', 2, 32767, kHeap, false, 0},
    {"ring sizes before memory", 1, 9600, 8, 1, 'N', 4000, 1, 0, true, 6},
    {"both rings just fit", 1, 9600, 8, 1, 'N', 4000, 4000, 8000, false, 0},
    {"transmit ring short by one", 1, 9600, 8, 1, 'N', 4000, 4000, 7999, false, 7},
    {"receive ring does not fit", 1, 9600, 8, 1, 'N', 4000, 100, 3999, false, 7},
    {"memory before the UART", 1, 9600, 8, 1, 'N', 4000, 4000, 100, true, 7},
    {"absent UART", 2, 9600, 8, 1, 'N', 4000, 4000, kHeap, true, 8},
};

// GoogleTest finds this by overload and prints the row's name in failure messages instead of the
// raw bytes of the struct.
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.what; }

class OpenErrors : public SerialTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenErrors, GiveTheCodeOfTheFirstFailingCheck) {
  const OpenCase& c = GetParam();
  line::SetHeapBudget(c.heap);
  if (c.absent) line::MakeUartAbsent(c.port >= 1 && c.port <= 4 ? c.port : 1);
  // Ports 0 and 5 are skipped here because OpenPort refuses such numbers before it touches the
  // table.
  if (c.port >= 1 && c.port <= 4) {
    PortTable[c.port].RxSize = c.rxSize;
    PortTable[c.port].TxSize = c.txSize;
  }

  bool opened = OpenPort(c.port, c.speed, c.dataBits, c.stopBits, c.parity);

  // Widened to int because a uint8_t would be printed as a character when the check fails.
  EXPECT_EQ(int{PortOpenError}, int{c.expected});
  EXPECT_EQ(opened, c.expected == 0);
  if (c.expected != 0 && c.port >= 1 && c.port <= 4) {
    EXPECT_FALSE(PortTable[c.port].IsOpen);
    // Matters most when the transmit ring does not fit: CheckMemory then holds the receive ring
    // and must free it before reporting the failure.
    EXPECT_EQ(platform::LargestFreeBlock(), c.heap) << "the probe gave its rings back";
    EXPECT_EQ(platform::GetVector(PortTable[c.port].Vector), nullptr);
    // An absent UART has no registers to read back. On a present one, offset 1 is IER and offset 4
    // is MCR, both cleared by OpenPort before its first argument check.
    if (!c.absent) {
      EXPECT_EQ(platform::PortIn(PortTable[c.port].Base + 1), 0) << "UART interrupts off";
      EXPECT_EQ(platform::PortIn(PortTable[c.port].Base + 4), 0) << "modem lines off";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, OpenErrors, ::testing::ValuesIn(kOpenCases),
                         [](const ::testing::TestParamInfo<OpenCase>& info) {
                           std::string name;
                           for (const char* s = info.param.what; *s != '\0'; ++s) {
                             // Test names may hold just letters, digits and underscores, so "plain
                             // 8N1" becomes plain_8N1. Two rows must not map to the same name. The
                             // cast keeps a negative char out of isalnum, where it would be
                             // undefined.
                             name.push_back(std::isalnum(static_cast<unsigned char>(*s)) ? *s : '_');
                           }
                           return name;
                         });

TEST_F(SerialTest, SuppliedRingsNeedNoHeapAndAreNotFreed) {
  // Static, because the table still points at these buffers after the port is closed and the test
  // body has returned.
  static uint8_t rx[4000];
  static uint8_t tx[4000];
  // With no heap at all, an attempt to allocate either ring would fail the open with
  // kPortHeapTooSmall.
  line::SetHeapBudget(0);
  PortTable[1].RxBuffer = rx;
  PortTable[1].TxBuffer = tx;
  Open(1);
  EXPECT_FALSE(PortTable[1].RxOwned);
  EXPECT_FALSE(PortTable[1].TxOwned);
  Send(1, "hi");
  EXPECT_EQ(ReadAll(1), "hi");
  ClosePort(1);
  // FreeOwnedRings clears a pointer just when the driver allocated the ring, so supplied buffers
  // stay in place for the next open.
  EXPECT_EQ(PortTable[1].RxBuffer, rx);
  EXPECT_EQ(PortTable[1].TxBuffer, tx);
}

// The divisor latch as the UART holds it, read with DLAB set.
uint16_t DivisorLatch(uint16_t base) {
  // While DLAB is set, offsets 0 and 1 reach the divisor instead of the data register and IER. A
  // service routine running in between would read or write the wrong register.
  bool previous = platform::HoldInterrupts();
  uint8_t lcr = platform::PortIn(base + kLcr);
  platform::PortOut(base + kLcr, lcr | 0x80);
  // The shift binds tighter than the or: for speed 50 the bytes are 0x09 and 0x00, giving 0x0900,
  // which is 2304.
  uint16_t divisor = static_cast<uint16_t>(platform::PortIn(base + kDll) | platform::PortIn(base + kDlm) << 8);
  platform::PortOut(base + kLcr, lcr);
  platform::RestoreInterrupts(previous);
  return divisor;
}

TEST_F(SerialTest, OpenProgramsDivisorLineControlAndInterrupts) {
  struct Case {
    int32_t speed;
    uint16_t dataBits, stopBits;
    char parity;
    uint16_t divisor;
    uint8_t lineControl;
  };
  // The divisor is 115200 / speed, rounded down: 110 gives 1047. Line control adds up data bits -
  // 5, 4 for two stop bits and the parity bits, so 6 data bits, 2 stop bits and mark give 1 + 4 +
  // 0x28 = 0x2D. The lower-case letters must give the same bits as upper case.
  const Case cases[] = {
      {2400, 8, 1, 'N', 0x30, 0x03},  {9600, 7, 2, 'E', 12, 0x1E},   {115200, 8, 1, 'N', 1, 0x03},
      {50, 5, 1, 'O', 2304, 0x08},    {110, 6, 2, '1', 1047, 0x2D},  {38400, 8, 1, '0', 3, 0x3B},
      {57600, 7, 1, 'o', 2, 0x0A},    {300, 8, 2, 'n', 384, 0x07},
  };
  // The port is not closed between passes, so from the second on OpenPort first closes it and then
  // has to program every setting anew.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    ASSERT_TRUE(OpenPort(1, c.speed, c.dataBits, c.stopBits, c.parity));
    EXPECT_EQ(DivisorLatch(kCom1Base), c.divisor);
    EXPECT_EQ(platform::PortIn(kCom1Base + kLcr), c.lineControl);
    EXPECT_EQ(platform::PortIn(kCom1Base + kIer), 0x0F) << "IER written after DLAB was cleared";
    EXPECT_EQ(platform::PortIn(kCom1Base + kMcr), 0x0B);
  }
}

// Just its address matters: a recognizable earlier handler for the vector.
void Sentinel() {}

TEST_F(SerialTest, PortsOnOneVectorShareOneGroup) {
  // Installed before the first open, so that JoinGroup has something to save and the last close
  // something to put back.
  platform::SetVector(0x0C, Sentinel);
  Open(1);
  Open(3);
  const IrqGroup& g = IrqGroupTable[1];
  EXPECT_EQ(PortTable[1].Group, 1);
  EXPECT_EQ(PortTable[3].Group, 1);
  EXPECT_EQ(g.Count, 2);
  EXPECT_EQ(g.Ports[1], 1);
  EXPECT_EQ(g.Ports[2], 3);
  EXPECT_EQ(g.Vector, 0x0C);
  EXPECT_EQ(g.SavedVector, Sentinel) << "hooked once: the saved vector is not the stub";
  EXPECT_EQ(platform::GetVector(0x0C), GroupEntryStub(1));
  // Bit n of the mask port masks IRQ n, so 0x10 is IRQ 4 and 0x08 is IRQ 3; a clear bit lets the
  // interrupt through.
  EXPECT_EQ(platform::PortIn(0x21) & 0x18, 0x08) << "IRQ 4 unmasked, IRQ 3 still masked";

  ClosePort(1);
  EXPECT_EQ(g.Count, 1);
  // LeaveGroup fills the gap with the last entry, so port 3 moves from place 2 to place 1 and the
  // list stays without holes.
  EXPECT_EQ(g.Ports[1], 3);
  EXPECT_EQ(platform::GetVector(0x0C), GroupEntryStub(1));
  // The vector and the mask must stay as they are while port 3 still depends on them.
  EXPECT_EQ(platform::PortIn(0x21) & 0x10, 0);
  Send(3, "still served");
  EXPECT_EQ(ReadAll(3), "still served");

  ClosePort(3);
  EXPECT_EQ(g.Count, 0);
  EXPECT_EQ(platform::GetVector(0x0C), Sentinel);
  EXPECT_EQ(platform::PortIn(0x21) & 0x10, 0x10);
}

TEST_F(SerialTest, EachVectorTakesTheFirstFreeGroup) {
  // Port 2 goes first to show that groups are handed out in order of opening, not by port number.
  // Ports 2 and 4 share vector 0x0B, ports 1 and 3 share 0x0C.
  Open(2);
  Open(1);
  Open(4);
  EXPECT_EQ(PortTable[2].Group, 1);
  EXPECT_EQ(PortTable[1].Group, 2);
  EXPECT_EQ(PortTable[4].Group, 1);
  EXPECT_EQ(IrqGroupTable[1].Vector, 0x0B);
  EXPECT_EQ(IrqGroupTable[2].Vector, 0x0C);
  EXPECT_EQ(platform::GetVector(0x0B), GroupEntryStub(1));
  EXPECT_EQ(platform::GetVector(0x0C), GroupEntryStub(2));
  EXPECT_EQ(platform::PortIn(0x21) & 0x18, 0);

  ClosePort(2);
  EXPECT_EQ(IrqGroupTable[1].Count, 1);
  EXPECT_EQ(IrqGroupTable[1].Ports[1], 4);
  ClosePort(4);
  ClosePort(1);
  EXPECT_EQ(platform::GetVector(0x0B), nullptr);
  EXPECT_EQ(platform::GetVector(0x0C), nullptr);
  EXPECT_EQ(platform::PortIn(0x21) & 0x18, 0x18);

  Open(3);  // group 1 is free again and comes first
  EXPECT_EQ(PortTable[3].Group, 1);
  EXPECT_EQ(platform::GetVector(0x0C), GroupEntryStub(1));
}

TEST_F(SerialTest, OpeningAnOpenPortClosesItFirst) {
  Open(1);
  EXPECT_EQ(line::LineHangUps(1), 0);
  Open(1);
  EXPECT_EQ(line::LineHangUps(1), 1) << "DTR fell between the two opens";
  EXPECT_TRUE(line::LineDtr(1));
  // A count of 2 would mean that the port joined again without having left, and would be listed
  // twice.
  EXPECT_EQ(IrqGroupTable[1].Count, 1);
  EXPECT_EQ(platform::GetVector(0x0C), GroupEntryStub(1));
  Send(1, "x");
  EXPECT_EQ(ReadAll(1), "x");

  // The close comes before the argument checks, so a bad speed still costs the open port its
  // connection: it ends closed, hung up a second time and unhooked.
  EXPECT_FALSE(OpenPort(1, 49, 8, 1, 'N'));
  EXPECT_FALSE(PortTable[1].IsOpen);
  EXPECT_EQ(line::LineHangUps(1), 2);
  EXPECT_EQ(platform::GetVector(0x0C), nullptr);
}

TEST_F(SerialTest, ClosingDropsDtrUnlessAskedToKeepIt) {
  struct Case {
    void (*close)(uint16_t);
    uint16_t port;
    uint16_t base;
    bool dtrAfter;
    int hangUps;
  };
  // Both ports use vector 0x0C, so one vector check in the loop serves both rows.
  for (const Case& c :
       {Case{ClosePort, 1, kCom1Base, false, 1}, Case{ClosePortKeepDtr, 3, kCom3Base, true, 0}}) {
    SCOPED_TRACE(c.port);
    const uint32_t heap = platform::LargestFreeBlock();
    Open(c.port);
    c.close(c.port);
    EXPECT_FALSE(PortTable[c.port].IsOpen);
    EXPECT_EQ(line::LineDtr(c.port), c.dtrAfter);
    // RTS shares DTR's fate because closing either writes 0 to the whole modem control register or
    // leaves it untouched.
    EXPECT_EQ(line::LineRts(c.port), c.dtrAfter);
    EXPECT_EQ(line::LineHangUps(c.port), c.hangUps);
    EXPECT_EQ(platform::PortIn(c.base + kIer), 0) << "UART interrupts off";
    EXPECT_EQ(platform::GetVector(0x0C), nullptr);
    EXPECT_EQ(platform::LargestFreeBlock(), heap) << "owned rings freed";
    EXPECT_EQ(PortTable[c.port].RxBuffer, nullptr);
    EXPECT_EQ(PortTable[c.port].TxBuffer, nullptr);
  }
}

TEST_F(SerialTest, CloseWithAHeldTransmitterGivesUpAfterOneSecond) {
  line::LineSetCts(1, false);
  PortTable[1].CtsFlow = true;
  PortTable[1].ErrorHandler = RecordHandlerCall;
  Open(1);
  // CTS was low when OpenPort worked out the line holds, so the port opens with transmission held
  // and all three bytes stay in the ring.
  EXPECT_FALSE(PortTable[1].TxEnabled);
  WriteAll(1, "abc");
  EXPECT_EQ(PortTxCount(1), 3);

  const uint64_t start = platform::MonotonicMs();
  ClosePort(1);
  // TxTail does not move at all, so the allowance runs from the start of the close and is used up
  // exactly once.
  EXPECT_EQ(platform::MonotonicMs() - start, TxTimeoutMs);
  EXPECT_EQ(PortTable[1].LineStatus, 0x80);
  EXPECT_EQ(HandlerCalls(), "1");
  EXPECT_FALSE(PortTable[1].IsOpen);
  // The close goes on after the timeout: the queued bytes are lost with the ring, and DTR still
  // drops.
  EXPECT_EQ(Take(1), "");
  EXPECT_EQ(line::LineHangUps(1), 1);
}

TEST_F(SerialTest, CloseWaitsAsLongAsTheTransmitterMoves) {
  line::LineSetTransmitPaced(1, true);
  PortTable[1].ErrorHandler = RecordHandlerCall;
  Open(1, 4000, 2400);  // 300 bytes take 1250 ms, more than one allowance
  const std::string text = Letters(300);
  WriteAll(1, text);

  const uint64_t start = platform::MonotonicMs();
  ClosePortKeepDtr(1);
  // DrainTransmitRing restarts its allowance whenever TxTail has moved, so a slow but moving line
  // may take longer than TxTimeoutMs in total.
  EXPECT_GT(platform::MonotonicMs() - start, TxTimeoutMs);
  EXPECT_EQ(PortTable[1].TxHead, PortTable[1].TxTail);
  EXPECT_NE(PortTable[1].LineStatus, 0x80);
  EXPECT_EQ(HandlerCalls(), "");
  // An empty ring means that the last byte has gone to the UART, not that it has left the line. At
  // 2400 baud a 10-bit character takes about 4 ms, so 20 ms is enough for the rest.
  platform::DelayMs(20);
  EXPECT_EQ(Take(1), text);
}

TEST_F(SerialTest, ExitStepClosesEveryOpenPort) {
  Open(1);
  Open(2);
  // Closed with DTR kept, so a second close by the exit step would show up as a hang-up on port 2.
  ClosePortKeepDtr(2);
  Open(3);
  // In the simulation EndProgram throws ProgramEnded instead of ending the process, which lets the
  // test look at the ports afterwards.
  try {
    platform::EndProgram(0);
  } catch (const line::ProgramEnded& ended) {
    EXPECT_EQ(ended.code, 0);
  }
  for (uint16_t port = 1; port <= 4; ++port) EXPECT_FALSE(PortTable[port].IsOpen) << port;
  EXPECT_EQ(line::LineHangUps(1), 1);
  EXPECT_EQ(line::LineHangUps(2), 0) << "a closed port is left alone";
  EXPECT_EQ(line::LineHangUps(3), 1);
  // Ports 1 and 3 shared this vector, so it is restored just when both have left the group.
  EXPECT_EQ(platform::GetVector(0x0C), nullptr);
}

}  // namespace
