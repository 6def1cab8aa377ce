// The PC itself: I/O ports (a 16450 UART per COM port at 3F8h, 2F8h, 3E8h
// and 2E8h, the 8259 interrupt controller at 20h and 21h), the interrupt
// vector table and the interrupt flag. uart_registers.h names the registers
// behind the ports.
//
// Interrupts are delivered synchronously: at every platform call made while
// interrupts are allowed, a pending and unmasked interrupt line runs its
// vector's handler before the call returns (see wait.h, ServicePoint).
// Code between HoldInterrupts and RestoreInterrupts is never interrupted.
#pragma once

#include <cstdint>

namespace platform {

// Reads or writes an I/O port. A port that nothing answers at reads FFh and
// takes writes without effect (as an absent UART does).
uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);

// An interrupt handler; it ends with the end of interrupt it sends the 8259.
using InterruptHandler = void (*)();

// The vector table (DOS 35h and 25h). Vectors start out empty (nullptr).
InterruptHandler GetVector(uint8_t number);
void SetVector(uint8_t number, InterruptHandler handler);

// pushf; cli: holds off interrupts and gives the previous interrupt flag.
bool HoldInterrupts();
// popf: puts the interrupt flag back as HoldInterrupts found it. Allowing
// interrupts again is a platform call, so a pending one is delivered here.
void RestoreInterrupts(bool previous);
// True while interrupts are allowed.
bool InterruptsAllowed();

// The speed of the line behind the UART at `base`, once its divisor latch
// and line control have been written: true when the line runs at another
// speed than the divisor asks for (a device that refused it runs at the
// nearest one it takes), with both in bits per second. False for a line
// that runs as asked or has no speed of its own (a socket, a scripted line).
bool LineSpeedDiffers(uint16_t base, uint32_t& wanted, uint32_t& running);

}  // namespace platform
