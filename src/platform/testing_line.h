// Scripted lines for tests: the far end of a COM port's UART, which a test
// feeds and drains, with the modem lines it sets and the checks that the
// simulated PC keeps. Only tests include this header.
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
// The line starts connected: CTS, DSR and DCD high.
void AttachScriptedLine(int port);

// Makes COM `port` a UART that does not answer (its backend failed to open).
void MakeUartAbsent(int port);

// The far end sends: the bytes queue on the wire and reach the receiver one
// at a time, as the UART takes them (or, paced, every character time on the
// test clock whether or not the last one was read, so overruns are real).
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
// it hung up (MCR going from DTR on to DTR and OUT2 both off).
bool LineDtr(int port);
bool LineRts(int port);
int LineHangUps(int port);

// Fault injection: deliver the pending interrupt (if any) only at the
// `n`-th platform call from now, counting from 1, and at none before it;
// 0 goes back to delivering at every call.
void DeliverInterruptsOnlyAtCall(uint32_t n);

// The simulated PC's invariants: interrupts delivered while they were held
// off (always 0 for a sound driver), and whether any IRQ is still in
// service at the 8259.
uint32_t InterruptsDeliveredWhileHeld();
bool AnyIrqInService();

}  // namespace platform::testing
