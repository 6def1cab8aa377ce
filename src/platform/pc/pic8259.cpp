// The 8259 model; see pic8259.h.
#include "platform/pc/pic8259.h"

namespace platform::pc {

void PicReset(Pic8259& pic) { pic = Pic8259{}; }

void PicSetLines(Pic8259& pic, uint8_t lines) { pic.irr = lines; }

int PicNextInterrupt(const Pic8259& pic, uint8_t candidates) {
  const uint8_t requests = pic.irr & static_cast<uint8_t>(~pic.imr) & candidates;
  if (requests == 0) return -1;
  for (int irq = 0; irq < 8; ++irq) {
    const uint8_t bit = static_cast<uint8_t>(1u << irq);
    if (pic.isr & bit) return -1;  // this one, and all below it, wait for its end
    if (requests & bit) return irq;
  }
  return -1;
}

void PicAcknowledge(Pic8259& pic, int irq) {
  const uint8_t bit = static_cast<uint8_t>(1u << irq);
  pic.irr &= static_cast<uint8_t>(~bit);
  pic.isr |= bit;
}

uint8_t PicRead(Pic8259& pic, uint16_t port) {
  if (port == kPicMaskPort) return pic.imr;
  return pic.readIsr ? pic.isr : pic.irr;
}

void PicWrite(Pic8259& pic, uint16_t port, uint8_t value) {
  if (port == kPicMaskPort) {
    pic.imr = value;
    return;
  }
  if (value & 0x10) return;  // ICW1: the BIOS's set-up is kept
  if (value & 0x08) {        // OCW3
    if ((value & 0x02) != 0) pic.readIsr = (value & 0x01) != 0;
    return;
  }
  switch (value & 0xE0) {  // OCW2
    case 0x20:             // non-specific end of interrupt
      pic.isr &= static_cast<uint8_t>(pic.isr - 1);  // drops the lowest set bit: the highest priority
      return;
    case 0x60:  // specific end of interrupt
      pic.isr &= static_cast<uint8_t>(~(1u << (value & 0x07)));
      return;
    default:
      return;  // rotations and priority settings are not modelled
  }
}

}  // namespace platform::pc
