// The foreground's data path and the flow-control primitives.
#include "serial/port_data.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "platform/pc.h"
#include "platform/testing.h"
#include "platform/testing_line.h"
#include "platform/uart_registers.h"
#include "serial/serial_test_fixture.h"

namespace {

namespace line = platform::testing;

TEST_F(SerialTest, FirstByteGoesStraightToTheUartTheNextThroughTheRing) {
  Open(1);
  // Held, so the transmit interrupt for 'a' cannot mark the transmitter idle before 'b' is
  // written; 'b' must then take the ring branch of PortWrite.
  bool previous = platform::HoldInterrupts();  // no transmit interrupt in between
  ASSERT_TRUE(PortWrite(1, 'a'));
  EXPECT_FALSE(PortTable[1].TxIdle);
  EXPECT_EQ(PortTxCount(1), 0);
  ASSERT_TRUE(PortWrite(1, 'b'));
  EXPECT_EQ(PortTxCount(1), 1);
  platform::RestoreInterrupts(previous);
  Settle();
  EXPECT_EQ(Take(1), "ab");
  EXPECT_EQ(PortTxCount(1), 0);
  EXPECT_TRUE(PortTable[1].TxIdle);
}

// The XOFF clears TxEnabled while 'b' and 'c' are still queued. The transmit interrupt for 'a'
// then finds nothing it may send and leaves TxIdle set with two bytes in the ring, the state
// PortStartTx has to recover from.
TEST_F(SerialTest, PortStartTxRestartsATransmitterLeftIdleWithBytesQueued) {
  PortTable[1].ObeyXonXoff = true;
  PortTable[1].PassXonXoff = false;
  Open(1);
  bool previous = platform::HoldInterrupts();
  WriteAll(1, "abc");
  line::LineSend(1, "\x13");
  platform::ServicePoint();
  platform::RestoreInterrupts(previous);  // XOFF is served before the transmitter
  Settle();
  EXPECT_EQ(Take(1), "a");
  EXPECT_TRUE(PortTable[1].TxIdle);
  EXPECT_EQ(PortTxCount(1), 2);

  // Writes 'b' to THR itself, since an idle transmitter raises no interrupt to fetch it; the
  // interrupt that follows 'b' takes 'c' from the ring.
  PortStartTx(1);
  EXPECT_TRUE(PortTable[1].TxEnabled);
  Settle();
  EXPECT_EQ(Take(1), "bc");
  EXPECT_EQ(PortTxCount(1), 0);
}

TEST_F(SerialTest, WriteToARingThatNeverDrainsFailsAfterOneSecond) {
  // CTS is low before the open, so OpenPort leaves TxEnabled false and even the first byte is
  // queued. That is why all 3999 count, with none gone straight to the UART.
  line::LineSetCts(1, false);
  PortTable[1].CtsFlow = true;
  PortTable[1].ErrorHandler = RecordHandlerCall;
  Open(1);
  const std::string text = Letters(3999);
  const uint64_t start = platform::MonotonicMs();
  WriteAll(1, text);
  EXPECT_EQ(PortTxCount(1), 3999) << "a 4000-byte ring holds 3999";
  EXPECT_EQ(platform::MonotonicMs(), start);

  EXPECT_FALSE(PortWrite(1, '!'));
  EXPECT_EQ(platform::MonotonicMs() - start, TxTimeoutMs);
  EXPECT_EQ(PortTable[1].LineStatus, 0x80);
  EXPECT_EQ(HandlerCalls(), "1");

  line::LineSetCts(1, true);
  Settle();
  EXPECT_EQ(Take(1), text) << "the refused byte was not queued";
}

void ReleaseCts(void*) { line::LineSetCts(1, true); }

// An event with no effect but to end the idle wait. WaitForRoom must look at the ring again and
// sleep for the rest of its allowance, not take the wake-up for room.
void Nothing(void*) {}

TEST_F(SerialTest, WriteToAFullRingWaitsUntilThereIsRoom) {
  line::LineSetCts(1, false);
  PortTable[1].CtsFlow = true;
  Open(1, 8);
  // Seven bytes fill a ring of 8, because one slot stays empty to tell full from empty.
  WriteAll(1, "1234567");
  const uint64_t start = platform::MonotonicMs();
  line::AtMs(start + 300, Nothing, nullptr);  // wakes the wait early, with the ring still full
  line::AtMs(start + 900, ReleaseCts, nullptr);
  EXPECT_TRUE(PortWrite(1, '8'));
  EXPECT_EQ(platform::MonotonicMs() - start, 900u);
  Settle();
  EXPECT_EQ(Take(1), "12345678");
  EXPECT_EQ(PortTable[1].LineStatus & 0x80, 0);
}

TEST_F(SerialTest, ReadingOrFlushingLetsAStoppedRemoteSendAgain) {
  PortTable[1].SendXonXoff = true;
  // Leaves XON and XOFF as the means of flow control this test observes.
  PortTable[1].RtsFlow = false;
  Open(1, 16);
  uint8_t b = 'q';

  PortPauseRx(1);
  EXPECT_EQ(Take(1), "\x13");
  // The read finds nothing and leaves b alone, but still reaches the resume check: a count of 0 is
  // below 16 / 2, so XON goes out.
  EXPECT_FALSE(PortRead(1, b));
  EXPECT_EQ(b, 'q');
  EXPECT_EQ(Take(1), "\x11") << "an empty ring still lets the remote go on";

  Send(1, Letters(13));
  EXPECT_EQ(Take(1), "\x13");
  // PortFlushRx resumes without looking at the count, as it has just emptied the ring.
  PortFlushRx(1);
  EXPECT_FALSE(PortRxReady(1));
  EXPECT_EQ(Take(1), "\x11");
  Send(1, "after");
  EXPECT_EQ(ReadAll(1), "after");
}

TEST_F(SerialTest, PauseAndResumeSendOneControlByteEach) {
  PortTable[1].SendXonXoff = true;
  Open(1);
  PortResumeRx(1);
  EXPECT_EQ(Take(1), "") << "the remote was never stopped";
  PortPauseRx(1);
  // The first call cleared RxOpen, so this one returns before sending anything.
  PortPauseRx(1);
  EXPECT_EQ(Take(1), "\x13");
  EXPECT_FALSE(line::LineRts(1));
  PortResumeRx(1);
  PortResumeRx(1);
  EXPECT_EQ(Take(1), "\x11");
  EXPECT_TRUE(line::LineRts(1));
}

TEST_F(SerialTest, XoffOvertakesBytesAlreadyQueued) {
  PortTable[1].SendXonXoff = true;
  Open(1);
  bool previous = platform::HoldInterrupts();
  WriteAll(1, "abc");
  // 'a' has made the transmitter busy, so the XOFF waits in PendingControl, which the transmit
  // interrupt serves ahead of the ring.
  PortPauseRx(1);
  EXPECT_EQ(PortTable[1].PendingControl, 0x13);
  platform::RestoreInterrupts(previous);
  Settle();
  // The literal is split because 'b' and 'c' are hex digits and would otherwise be read as part of
  // the \x13 escape.
  EXPECT_EQ(Take(1), "a\x13" "bc");
  EXPECT_EQ(PortTable[1].PendingControl, 0);
}

TEST_F(SerialTest, ControlBytesAndDataKeepTheirOrderOnABusyTransmitter) {
  line::LineSetTransmitPaced(1, true);
  PortTable[1].SendXonXoff = true;
  PortTable[1].RtsFlow = false;
  Open(1);
  bool previous = platform::HoldInterrupts();
  PortPauseRx(1);   // straight out: the transmitter is now busy
  // RxOpen is already false although the line has not yet carried the XOFF, so the XON is accepted
  // and parked in PendingControl. 'a' and 'b' then queue behind it, as TxIdle is false.
  PortResumeRx(1);  // waits for the transmit interrupt
  WriteAll(1, "ab");
  platform::RestoreInterrupts(previous);
  platform::DelayMs(10);
  EXPECT_EQ(Take(1), "\x13\x11" "ab");
}

TEST_F(SerialTest, ModemLinesAndCarrier) {
  Open(1);
  EXPECT_TRUE(PortCarrier(1));
  line::LineSetDcd(1, false);
  EXPECT_FALSE(PortCarrier(1));
  line::LineSetDcd(1, true);
  EXPECT_TRUE(PortCarrier(1));

  PortSetDtr(1, false);
  EXPECT_FALSE(line::LineDtr(1));
  // Lowering DTR must leave RTS up, since both are bits of one register that is read, changed and
  // written back.
  EXPECT_TRUE(line::LineRts(1));
  PortSetRts(1, false);
  EXPECT_FALSE(line::LineRts(1));
  PortSetDtr(1, true);
  PortSetRts(1, true);
  EXPECT_TRUE(line::LineDtr(1));
  EXPECT_TRUE(line::LineRts(1));
  EXPECT_EQ(line::LineHangUps(1), 0);
  // 0x0B is DTR (1), RTS (2) and OUT2 (8). OUT2 was set by the open and must survive the four
  // changes.
  EXPECT_EQ(platform::PortIn(platform::kCom1Base + platform::kMcr), 0x0B);
}

TEST_F(SerialTest, CarrierLostWhenTheFarEndHangsUpAfterItsBytesAreRead) {
  Open(1);
  Send(1, "bye");
  line::LineCloseFarEnd(1);
  Settle();
  EXPECT_EQ(ReadAll(1), "bye");
  Settle();
  EXPECT_FALSE(PortCarrier(1));
}

}  // namespace
