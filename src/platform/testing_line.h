// Scripted lines for tests: the far end of a COM port's UART, which a test
// feeds and drains, with the modem lines it sets and the checks that the
// simulated PC keeps. Tests call it, the program never does;
// pc/testing_line.cpp carries it out, over the scripted backend.
//
// testing::Reset() detaches every scripted line and resets the PC: empty
// vectors, interrupts allowed, the 8259 with IRQ 3 and 4 masked, and each
// UART at its reset state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::testing {

// Puts a scripted far end behind COM `port` (1..4) in place of its backend.
// The line starts connected: CTS, DSR and DCD high. As every line, it is
// connected to the UART once the program has programmed it (first MCR
// write with OUT2 on): bytes reach RBR only from then on, and only while
// IER bit 0 is on; a byte written to THR before then is dropped.
void AttachScriptedLine(int port);

// Makes COM `port` a UART that does not answer (its backend failed to open).
void MakeUartAbsent(int port);

// The far end sends: the bytes queue on the wire and reach the receiver one
// at a time, as the UART takes them (or, paced, every character time on the
// test clock whether or not the last one was read, so overruns are real).
// Paced, the first byte arrives one character time after the call; bytes
// that fall due together arrive one per step of the service point, with
// interrupts delivered between the steps, so a handler that keeps up never
// overruns while one held off by HoldInterrupts does.
void LineSend(int port, std::string_view bytes);
void LineSetPaced(int port, bool paced);
// The far end sends a break: a 00h byte that arrives with BI and FE set.
void LineSendBreak(int port);

// Bytes the UART has put on the wire so far, taken by this call.
std::string LineTake(int port);

// With `paced` set, the transmitter takes one character time at the
// programmed speed on the test clock to empty; otherwise it empties at once.
void LineSetTransmitPaced(int port, bool paced);

// The modem lines the far end drives.
void LineSetCts(int port, bool high);
void LineSetDsr(int port, bool high);
void LineSetDcd(int port, bool high);

// The far end hangs up: DCD falls once the bytes it sent have been read.
void LineCloseFarEnd(int port);

// What the UART drives: DTR and RTS as its MCR has them, and how many times
// it hung up (MCR going from DTR on to DTR and OUT2 both off; also from DTR
// already lowered for flow control, OUT2 on, to both off). Before the UART
// is programmed DTR and RTS read high, as the board left them. These three
// hold for every backend, not only scripted lines.
bool LineDtr(int port);
bool LineRts(int port);
int LineHangUps(int port);
// Reads and writes made on a descriptor line's descriptor so far.
uint64_t LineHostReads(int port);
uint64_t LineHostWrites(int port);

// Fault injection: deliver the pending interrupt (if any) only at the
// `n`-th platform call from now, counting from 1, and at none before it;
// 0 goes back to delivering at every call. From the n-th call on delivery
// is as usual again; if that call holds interrupts off, the interrupt comes
// at the first later call that allows them. Lines keep moving meanwhile.
// HoldInterrupts serves before it clears the flag, so an interrupt can land
// at it, as one can just ahead of a cli.
void DeliverInterruptsOnlyAtCall(uint32_t n);

// The simulated PC's invariants: interrupts delivered while they were held
// off (always 0 for a sound driver), and whether any IRQ is still in
// service at the 8259.
uint32_t InterruptsDeliveredWhileHeld();
bool AnyIrqInService();

// The service point rests while nothing it looks at has changed: a change
// made outside it tells it so, or it would miss the change. Under test
// every rest is checked against the machine as it is; this counts those a
// change should have ended (always 0). The test main checks it after
// every test.
uint32_t ServicePointShortcutsMissed();
// Service points so far that found nothing to do and rested.
uint64_t ServicePointRests();

}  // namespace platform::testing
