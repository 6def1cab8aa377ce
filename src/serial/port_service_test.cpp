// The interrupt service routine: storing received bytes, the flow-control
// decisions in both directions, and several ports on one interrupt line.
#include "serial/port_service.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "platform/pc.h"
#include "platform/testing.h"
#include "platform/testing_line.h"
#include "serial/serial_test_fixture.h"

namespace {

namespace line = platform::testing;

TEST_F(SerialTest, XoffGoesOutWithThe3001stByteAndXonWhenAReadLeaves1999) {
  PortTable[1].SendXonXoff = true;
  // RTS flow control is on by default; turning it off leaves XON/XOFF as the one means of pausing
  // the remote.
  PortTable[1].RtsFlow = false;
  Open(1);
  const std::string text = Letters(3001);

  Send(1, text.substr(0, 3000));
  EXPECT_EQ(Take(1), "") << "3000 bytes stored is not more than three quarters";
  EXPECT_TRUE(PortTable[1].RxOpen);
  Send(1, text.substr(3000));
  EXPECT_EQ(Take(1), "\x13");
  EXPECT_FALSE(PortTable[1].RxOpen);

  std::string read;
  uint8_t b = 0;
  // 3001 - 1001 leaves 2000 bytes, exactly half the ring, which must not yet send XON. The single
  // read after the loop crosses the limit.
  for (int i = 0; i < 1001; ++i) {
    ASSERT_TRUE(PortRead(1, b));
    read.push_back(static_cast<char>(b));
  }
  EXPECT_EQ(Take(1), "") << "2000 bytes left is not below half";
  ASSERT_TRUE(PortRead(1, b));
  read.push_back(static_cast<char>(b));
  EXPECT_EQ(Take(1), "\x11") << "1999 bytes left";
  EXPECT_TRUE(PortTable[1].RxOpen);
  read += ReadAll(1);
  EXPECT_EQ(read, text);
  EXPECT_EQ(Take(1), "");
}

TEST_F(SerialTest, AFullRingLosesThe4000thUnreadByte) {
  // Turned off so that nothing asks the remote to stop before the ring is full.
  PortTable[1].RtsFlow = false;
  PortTable[1].ErrorHandler = RecordHandlerCall;
  Open(1);
  const std::string text = Letters(4000);
  Send(1, text);
  // This is kStatusRxOverflow: a ring of 4000 holds 3999 bytes, so the last one finds no room. The
  // oldest bytes are the ones kept.
  EXPECT_EQ(PortTable[1].LineStatus, 2);
  EXPECT_EQ(HandlerCalls(), "1");
  EXPECT_EQ(ReadAll(1), text.substr(0, 3999));
  Send(1, "on");
  EXPECT_EQ(ReadAll(1), "on") << "reception goes on after an overflow";
}

TEST_F(SerialTest, ReceivedXonXoffActWhetherOrNotTheyAreStored) {
  struct Case {
    bool pass;
    std::string stored;
  };
  // The letters after the escapes must not be hex digits: "\x13y" is XOFF and then y, whereas
  // "\x13b" would be read as one larger number.
  for (const Case& c : {Case{false, "xyz"}, Case{true, "x\x13y\x11z"}}) {
    SCOPED_TRACE(c.pass);
    PortTable[1].ObeyXonXoff = true;
    PortTable[1].PassXonXoff = c.pass;
    Open(1);
    // Written before the XOFF, so it goes out at once, while "bc" waits in the transmit ring until
    // the XON.
    WriteAll(1, "a");
    Send(1, "x\x13y");
    EXPECT_FALSE(PortTable[1].TxEnabled);
    WriteAll(1, "bc");
    EXPECT_EQ(Take(1), "a");
    Send(1, "\x11z");
    EXPECT_EQ(Take(1), "bc");
    EXPECT_EQ(ReadAll(1), c.stored);
    ClosePort(1);
  }
}

TEST_F(SerialTest, XonDuringACtsHoldWaitsForTheModemStatusInterrupt) {
  PortTable[1].ObeyXonXoff = true;
  PortTable[1].PassXonXoff = false;
  PortTable[1].CtsFlow = true;
  Open(1);
  Send(1, "\x13");
  WriteAll(1, "bc");
  line::LineSetCts(1, false);
  Settle();
  EXPECT_TRUE(PortTable[1].CtsHold);
  // The XON clears XoffReceived, but CtsHold still stands, so ServeReceived does not restart the
  // transmitter.
  Send(1, "\x11");
  EXPECT_FALSE(PortTable[1].XoffReceived);
  EXPECT_FALSE(PortTable[1].TxEnabled);
  EXPECT_EQ(Take(1), "");
  // The modem-status interrupt now finds no hold and TxEnabled false, the condition on which
  // ServeModemStatus restarts transmission.
  line::LineSetCts(1, true);
  Settle();
  EXPECT_EQ(Take(1), "bc");
  EXPECT_TRUE(PortTable[1].TxEnabled);
}

// Each row names a flow-control flag through a member pointer, together with the line it watches.
// The rows with the flag off show that a falling line alone does not stop the transmitter: both
// bytes go out while it is low.
TEST_F(SerialTest, EachModemLineHoldsTheTransmitterOnlyWithItsFlowControl) {
  struct Case {
    bool SerialPort::*flow;
    void (*setLine)(int, bool);
    bool flowOn;
  };
  const Case cases[] = {
      {&SerialPort::CtsFlow, line::LineSetCts, true},  {&SerialPort::DsrFlow, line::LineSetDsr, true},
      {&SerialPort::DcdFlow, line::LineSetDcd, true},  {&SerialPort::CtsFlow, line::LineSetCts, false},
      {&SerialPort::DsrFlow, line::LineSetDsr, false}, {&SerialPort::DcdFlow, line::LineSetDcd, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    PortTable[1].*c.flow = c.flowOn;
    Open(1);
    WriteAll(1, "a");
    c.setLine(1, false);
    Settle();
    WriteAll(1, "b");
    EXPECT_EQ(Take(1), c.flowOn ? "a" : "ab");
    c.setLine(1, true);
    Settle();
    EXPECT_EQ(Take(1), c.flowOn ? "b" : "");
    ClosePort(1);
    // Cleared so that the next row runs with its own flag alone.
    PortTable[1].*c.flow = false;
  }
}

TEST_F(SerialTest, RingPastThreeQuartersStopsTheRemoteByEveryMeansOn) {
  struct Case {
    bool sendXonXoff, dtrFlow, rtsFlow;
    std::string pauseBytes;
  };
  const Case cases[] = {
      {true, false, false, "\x13"},
      {false, true, false, ""},
      {false, false, true, ""},
      {true, true, true, "\x13"},
  };
  for (const Case& c : cases) {
    // Packs the three flags into one number for the failure message: all three on gives 4 + 2 + 1
    // = 7.
    SCOPED_TRACE(c.sendXonXoff * 4 + c.dtrFlow * 2 + c.rtsFlow);
    PortTable[1].SendXonXoff = c.sendXonXoff;
    PortTable[1].DtrFlow = c.dtrFlow;
    PortTable[1].RtsFlow = c.rtsFlow;
    // 16 - 16 / 4 = 12, so the 13 letters sent below pass the limit by exactly one byte.
    Open(1, 16);  // stops past 12, goes on below 8
    // Hang-ups add up over the rows, so the count is compared with its value just after the open.
    const int hangUps = line::LineHangUps(1);
    Send(1, Letters(13));
    EXPECT_EQ(Take(1), c.pauseBytes);
    EXPECT_EQ(line::LineDtr(1), !c.dtrFlow);
    EXPECT_EQ(line::LineRts(1), !c.rtsFlow);
    EXPECT_EQ(line::LineHangUps(1), hangUps) << "a flow-control DTR drop keeps OUT2 up";
    // Draining the ring takes it below 8 bytes, which must undo each pause in force: XON is sent,
    // and DTR and RTS rise again.
    EXPECT_EQ(ReadAll(1), Letters(13));
    EXPECT_EQ(Take(1), c.sendXonXoff ? "\x11" : "");
    EXPECT_TRUE(line::LineDtr(1));
    EXPECT_TRUE(line::LineRts(1));
    ClosePortKeepDtr(1);
  }
}

TEST_F(SerialTest, OverrunIsRecordedAndReported) {
  line::LineSetPaced(1, true);
  PortTable[1].ErrorHandler = RecordHandlerCall;
  Open(1, 4000, 9600);
  bool previous = platform::HoldInterrupts();
  line::LineSend(1, "ab");
  // At 9600 baud a byte takes about 1 ms, so 10 ms brings in both. The second overwrites the first
  // in the UART's receive register, which is why "b" is the one read.
  line::AdvanceMs(10);  // both arrive while the routine cannot run
  platform::ServicePoint();
  platform::RestoreInterrupts(previous);
  Settle();
  // The same bit as kStatusRxOverflow, but two bytes cannot fill a ring of 4000, so here it comes
  // from the LSR.
  EXPECT_NE(PortTable[1].LineStatus & 0x02, 0) << "overrun error";
  EXPECT_EQ(HandlerCalls(), "1");
  EXPECT_EQ(ReadAll(1), "b");
}

// Counts deliveries to a group's vector and passes them to its stub.
platform::InterruptHandler HookedStub = nullptr;
int Deliveries = 0;
void CountingEntry() {
  ++Deliveries;
  HookedStub();
}

TEST_F(SerialTest, OneInterruptServesEveryPendingSourceOfBothPortsOnALine) {
  Open(1);
  Open(3);
  PortTable[1].ModemStatusHandler = RecordHandlerCall;
  PortTable[3].ModemStatusHandler = RecordHandlerCall;
  // Taken before the vector is replaced; read afterwards, it would be CountingEntry, which would
  // then call itself without end.
  HookedStub = platform::GetVector(0x0C);
  Deliveries = 0;
  platform::SetVector(0x0C, CountingEntry);

  // Received data, transmitter empty and modem status on both, at once.
  std::string firstOrder;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    HandlerCalls().clear();
    const int before = Deliveries;
    // CTS changes in each round, so both ports have a modem-status event every time. CtsFlow is
    // off, so the low level does not hold back the bytes written.
    const bool cts = round % 2 == 1;
    // With interrupts held, all the events pile up first, and the single delivery after the
    // release must find them all.
    bool previous = platform::HoldInterrupts();
    line::LineSend(1, "a");
    line::LineSend(3, "b");
    line::LineSetCts(1, cts);
    line::LineSetCts(3, cts);
    ASSERT_TRUE(PortWrite(1, 'x'));
    ASSERT_TRUE(PortWrite(3, 'y'));
    platform::ServicePoint();
    EXPECT_EQ(Deliveries, before);
    platform::RestoreInterrupts(previous);
    Settle();

    EXPECT_EQ(Deliveries, before + 1) << "nothing left pending after the end of interrupt";
    const IrqGroup& g = IrqGroupTable[1];
    // The routine advances NextStart on entry, so afterwards it still names the position served
    // first in that delivery.
    const char servedFirst = static_cast<char>('0' + g.Ports[g.NextStart]);
    const std::string order = servedFirst == '1' ? "13" : "31";
    EXPECT_EQ(HandlerCalls(), order) << "served from the group's start position";
    if (round == 0) firstOrder = order;
    // Two ports make the start position repeat every second round: rounds 0 and 2 agree, 1 and 3
    // are reversed.
    EXPECT_EQ(order == firstOrder, round % 2 == 0) << "the port served first alternates";
    EXPECT_EQ(ReadAll(1), "a");
    EXPECT_EQ(ReadAll(3), "b");
    EXPECT_EQ(Take(1), "x");
    EXPECT_EQ(Take(3), "y");
    EXPECT_TRUE(PortTable[1].TxIdle);
    EXPECT_TRUE(PortTable[3].TxIdle);
  }
}

}  // namespace
