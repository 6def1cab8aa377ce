// The 8259 interrupt controller of a PC (the master only: IRQ 0 to 7,
// vectors 08h to 0Fh), as a plain record.
//
// Port 21h reads and writes the mask register (bit n set masks IRQ n).
// Port 20h takes OCW2 and OCW3: 20h is the non-specific end of interrupt
// (clears the highest-priority in-service bit), 60h + n the specific one;
// 0Ah and 0Bh choose whether a read of port 20h gives the request (IRR) or
// the in-service register (ISR). Initialisation words are ignored.
// Priority is fixed: IRQ 0 highest. An IRQ is delivered when it is
// requested, not masked and above every IRQ in service; acknowledging it
// moves it from IRR to ISR.
//
// Unlike a PC's, whose lines are edge-triggered, these lines are
// level-sensitive, on purpose: IRR follows the lines as they are each time
// the controller looks (at every service point, and so after every end of
// interrupt), so a source still pending after an end of interrupt (a
// second port on the same line, an event during service) is delivered
// again instead of leaving its port stalled. The driver stays as written
// for a PC.
#pragma once

#include <cstdint>

#include "platform/uart_registers.h"

namespace platform::pc {

// As a PC's BIOS leaves it: timer, keyboard, cascade and floppy open; IRQ 3,
// 4, 5 and 7 masked.
constexpr uint8_t kPicStartMask = 0xB8;

struct Pic8259 {
  uint8_t imr = kPicStartMask;  // mask register
  uint8_t irr = 0;              // requests: the lines as last looked at
  uint8_t isr = 0;              // in service
  bool readIsr = false;         // OCW3: a read of port 20h gives ISR
};

void PicReset(Pic8259& pic);

// The interrupt lines now (bit n = IRQ n high).
void PicSetLines(Pic8259& pic, uint8_t lines);

// The IRQ to deliver now, among those allowed by `candidates`, or -1.
int PicNextInterrupt(const Pic8259& pic, uint8_t candidates = 0xFF);
void PicAcknowledge(Pic8259& pic, int irq);

uint8_t PicRead(Pic8259& pic, uint16_t port);
void PicWrite(Pic8259& pic, uint16_t port, uint8_t value);

}  // namespace platform::pc
