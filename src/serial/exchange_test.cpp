// A long randomised exchange in both directions at once, with XON/XOFF
// from both ends and an interrupt forced at each platform call of
// PortRead and PortWrite in turn: no byte may be lost, doubled or moved,
// and a far end's XOFF must stop the door's data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>

#include "platform/clock.h"
#include "platform/testing_line.h"
#include "platform/wait.h"
#include "serial/ring_index.h"
#include "serial/serial_test_fixture.h"

namespace {

namespace line = platform::testing;

// Platform calls to sweep, a few more than each operation makes (PortWrite
// holds, writes and allows; PortRead may also count, send XON and set RTS).
constexpr uint32_t kWriteCallsToSweep = 4;
constexpr uint32_t kReadCallsToSweep = 12;

struct ExchangeCase {
  const char* what;
  bool pacedTransmitter;  // one character time per byte at 9600 on the test clock
  uint16_t rxSize;
  uint16_t txSize;
  size_t inFlightAfterXoff;  // bytes already in the UART when the far end's XOFF acts
  size_t leastEachWay;       // bytes that must have crossed in each direction
  uint32_t seed;
};

void PrintTo(const ExchangeCase& c, std::ostream* os) { *os << c.what; }

// The group's stub, wrapped to see how deeply its deliveries nest.
platform::InterruptHandler GroupStub = nullptr;
int Depth = 0;
int DeepestDepth = 0;
void DepthCountingEntry() {
  DeepestDepth = std::max(DeepestDepth, ++Depth);
  GroupStub();
  --Depth;
}

// Data bytes in both directions are anything but XON and XOFF.
uint8_t DataByte(std::mt19937& rng) {
  uint8_t b = static_cast<uint8_t>(rng() % 254);
  return b >= 0x11 ? (b >= 0x12 ? static_cast<uint8_t>(b + 2) : 0x12) : b;
}

class Exchange : public SerialTest, public ::testing::WithParamInterface<ExchangeCase> {
 protected:
  std::mt19937 rng;
  std::string toDoor;        // data the far end sent
  std::string readByDoor;    // what PortRead gave
  std::string writtenByDoor; // what PortWrite took
  std::string atFarEnd;      // data that reached the far end
  bool doorStoppedUs = false;   // the door sent XOFF, no XON since
  bool weStoppedDoor = false;   // the far end sent XOFF, no XON since
  size_t sinceOurXoff = 0;      // door data that arrived while it was stopped
  size_t worstAfterXoff = 0;
  uint32_t writeCalls = 0;
  uint32_t readCalls = 0;
  uint64_t lastChunkMs = UINT64_MAX;
  bool windingDown = false;  // the far end sends nothing more

  static int& Overflows() {
    static int count = 0;
    return count;
  }
  static void CountOverflow(uint16_t port) {
    if (PortTable[port].LineStatus == 2) ++Overflows();
  }

  uint32_t Random(uint32_t below) { return rng() % below; }

  // The far end takes what reached it, acting on XON and XOFF.
  void FarEndTakes() {
    for (char c : Take(1)) {
      uint8_t b = static_cast<uint8_t>(c);
      if (b == 0x13) {
        doorStoppedUs = true;
      } else if (b == 0x11) {
        doorStoppedUs = false;
      } else {
        atFarEnd.push_back(c);
        if (weStoppedDoor) worstAfterXoff = std::max(worstAfterXoff, ++sinceOurXoff);
      }
    }
  }

  bool FarEndMaySend() {
    FarEndTakes();
    return !doorStoppedUs;
  }

  void FarEndSends(size_t count) {
    std::string bytes;
    for (size_t i = 0; i < count; ++i) bytes.push_back(static_cast<char>(DataByte(rng)));
    toDoor += bytes;
    line::LineSend(1, bytes);
  }

  // Forces the interrupt to the next platform call in the sweep; a byte from
  // the far end first, now and then, so that one is pending.
  void ForceNextCall(uint32_t& calls, uint32_t sweep) {
    if (!windingDown && Random(2) == 0 && FarEndMaySend()) FarEndSends(1);
    line::DeliverInterruptsOnlyAtCall(calls++ % sweep + 1);
  }

  // Interrupts left pending by one call are carried into the next, where
  // they are delivered at the call the sweep chose.
  void DoorWrites(size_t count) {
    const SerialPort& p = PortTable[1];
    for (size_t i = 0; i < count; ++i) {
      // A full ring would wait out the timeout; the test reads the indexes
      // without a platform call, so nothing is delivered here.
      if (RingNext(p.TxHead, p.TxSize) == p.TxTail) break;
      uint8_t b = DataByte(rng);
      ForceNextCall(writeCalls, kWriteCallsToSweep);
      bool taken = PortWrite(1, b);
      ASSERT_TRUE(taken);
      writtenByDoor.push_back(static_cast<char>(b));
    }
    line::DeliverInterruptsOnlyAtCall(0);
  }

  void DoorReads(size_t count) {
    for (size_t i = 0; i < count; ++i) {
      uint8_t b = 0;
      ForceNextCall(readCalls, kReadCallsToSweep);
      if (PortRead(1, b)) readByDoor.push_back(static_cast<char>(b));
    }
    line::DeliverInterruptsOnlyAtCall(0);
  }

  void Step() {
    const bool paced = GetParam().pacedTransmitter;
    switch (Random(10)) {
      case 0:
      case 1:
      case 2: {
        Settle();
        // A paced far end sends at most one chunk per millisecond.
        uint64_t now = platform::MonotonicMs();
        if (paced && now == lastChunkMs) break;
        if (FarEndMaySend()) {
          FarEndSends(1 + Random(8));
          lastChunkMs = now;
        }
        break;
      }
      case 3:
      case 4:
        DoorWrites(1 + Random(10));
        break;
      case 5:
      case 6:
        DoorReads(1 + Random(12));
        break;
      case 7:
        if (Random(3) != 0) break;
        if (weStoppedDoor) {
          weStoppedDoor = false;
          line::LineSend(1, "\x11");
        } else {
          line::LineSend(1, "\x13");
          Settle();  // the XOFF is in; from here the door must hold its data
          FarEndTakes();
          weStoppedDoor = true;
          sinceOurXoff = 0;
        }
        break;
      case 8:
        FarEndTakes();
        break;
      default:
        if (paced) platform::DelayMs(1 + Random(3));
        else Settle();
        break;
    }
  }
};

TEST_P(Exchange, KeepsEveryByteInOrderWhileFlowControlHolds) {
  const ExchangeCase& c = GetParam();
  rng.seed(c.seed);
  Overflows() = 0;
  line::LineSetTransmitPaced(1, c.pacedTransmitter);
  PortTable[1].ObeyXonXoff = true;
  PortTable[1].SendXonXoff = true;
  PortTable[1].PassXonXoff = false;
  PortTable[1].ErrorHandler = CountOverflow;
  PortTable[1].RxSize = c.rxSize;
  PortTable[1].TxSize = c.txSize;
  ASSERT_TRUE(OpenPort(1, 9600, 8, 1, 'N'));
  GroupStub = platform::GetVector(0x0C);
  Depth = DeepestDepth = 0;
  platform::SetVector(0x0C, DepthCountingEntry);

  for (int i = 0; i < 30000 && !HasFatalFailure(); ++i) Step();

  // Wind down: the far end lets the door go on and sends nothing more.
  if (weStoppedDoor) line::LineSend(1, "\x11");
  weStoppedDoor = false;
  windingDown = true;
  for (int i = 0; i < 10000 && (readByDoor.size() < toDoor.size() || atFarEnd.size() < writtenByDoor.size()); ++i) {
    DoorReads(16);
    platform::DelayMs(1);
    FarEndTakes();
  }

  EXPECT_EQ(Overflows(), 0);
  EXPECT_EQ(DeepestDepth, 1) << "the end of interrupt goes out with interrupts held off";
  EXPECT_LE(worstAfterXoff, c.inFlightAfterXoff);
  EXPECT_GT(toDoor.size(), c.leastEachWay);
  EXPECT_GT(writtenByDoor.size(), c.leastEachWay);
  EXPECT_TRUE(readByDoor == toDoor) << "far end to door: sent " << toDoor.size() << ", read " << readByDoor.size()
                                    << ", first difference at " << std::mismatch(readByDoor.begin(), readByDoor.end(), toDoor.begin(), toDoor.end()).first - readByDoor.begin();
  EXPECT_TRUE(atFarEnd == writtenByDoor) << "door to far end: written " << writtenByDoor.size() << ", arrived "
                                         << atFarEnd.size() << ", first difference at " << std::mismatch(atFarEnd.begin(), atFarEnd.end(), writtenByDoor.begin(), writtenByDoor.end()).first - atFarEnd.begin();
}

INSTANTIATE_TEST_SUITE_P(Lines, Exchange,
                         ::testing::Values(ExchangeCase{"Instant", false, 64, 32, 0, 10000, 1},
                                           ExchangeCase{"InstantOtherSeed", false, 61, 7, 0, 10000, 20260105},
                                           ExchangeCase{"Paced", true, 256, 64, 2, 1500, 7}),
                         [](const ::testing::TestParamInfo<ExchangeCase>& info) { return std::string(info.param.what); });

}  // namespace
