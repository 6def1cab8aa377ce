// The 8259 model: mask, priority, end of interrupt, level-sensitive lines.
#include "platform/pc/pic8259.h"

#include <gtest/gtest.h>

namespace platform::pc {
namespace {

// Exercises the 8259 model directly on local records, with no ports, vectors or handlers involved.
// A test sets the request lines, asks which IRQ is due, acknowledges it and ends it with a command
// write. Asking changes nothing; only the acknowledgement moves a request into service.
constexpr uint8_t kIrq3 = 0x08, kIrq4 = 0x10;

Pic8259 OpenPic() {
  Pic8259 pic;
  // The start mask B8h would block IRQ 3 and 4, so the tests of priority and service clear it.
  PicWrite(pic, kPicMaskPort, 0x00);
  return pic;
}

TEST(Pic8259, StartsWithTheComIrqsMasked) {
  Pic8259 pic;
  PicReset(pic);
  EXPECT_EQ(PicRead(pic, kPicMaskPort), 0xB8);
  PicSetLines(pic, kIrq3 | kIrq4);
  EXPECT_EQ(PicNextInterrupt(pic), -1);
}

TEST(Pic8259, MaskedRequestWaitsForTheMaskToOpen) {
  Pic8259 pic;
  PicSetLines(pic, kIrq4);
  EXPECT_EQ(PicNextInterrupt(pic), -1);
  // B8h becomes A8h. The request stayed in IRR behind the mask, so it is due without the lines
  // being set again.
  PicWrite(pic, kPicMaskPort, static_cast<uint8_t>(PicRead(pic, kPicMaskPort) & ~kIrq4));
  EXPECT_EQ(PicNextInterrupt(pic), 4);
}

TEST(Pic8259, FixedPriorityAndInService) {
  Pic8259 pic = OpenPic();
  PicSetLines(pic, kIrq3 | kIrq4);
  ASSERT_EQ(PicNextInterrupt(pic), 3);  // the lower number first
  PicAcknowledge(pic, 3);
  EXPECT_EQ(pic.isr, kIrq3);
  EXPECT_EQ(PicNextInterrupt(pic), -1) << "IRQ 4 waits for IRQ 3's end of interrupt";
  PicSetLines(pic, kIrq3 | kIrq4 | 0x04);
  EXPECT_EQ(PicNextInterrupt(pic), 2) << "a higher priority nests";
  // The candidates leave out IRQ 2, and the scan then stops at IRQ 3, still in service.
  EXPECT_EQ(PicNextInterrupt(pic, kIrq3 | kIrq4), -1) << "only candidates are delivered";
}

TEST(Pic8259, NonSpecificEndClearsTheHighestInService) {
  Pic8259 pic = OpenPic();
  PicSetLines(pic, kIrq4);
  PicAcknowledge(pic, 4);
  PicSetLines(pic, kIrq3);
  PicAcknowledge(pic, 3);  // nested inside IRQ 4's handler
  // ISR is 18h, and 18h & 17h leaves 10h: IRQ 3 ends first, as the nested handler does.
  PicWrite(pic, kPicCommandPort, 0x20);
  EXPECT_EQ(pic.isr, kIrq4);
  PicWrite(pic, kPicCommandPort, 0x20);
  EXPECT_EQ(pic.isr, 0);
  PicWrite(pic, kPicCommandPort, 0x20);  // nothing in service: no effect
  EXPECT_EQ(pic.isr, 0);
}

TEST(Pic8259, SpecificEndClearsItsIrq) {
  Pic8259 pic = OpenPic();
  pic.isr = kIrq3 | kIrq4;
  // 64h names IRQ 4, so IRQ 3 stays in service despite its higher priority.
  PicWrite(pic, kPicCommandPort, 0x64);
  EXPECT_EQ(pic.isr, kIrq3);
}

TEST(Pic8259, LevelStillHighAfterTheEndIsDeliveredAgain) {
  Pic8259 pic = OpenPic();
  PicSetLines(pic, kIrq4);
  PicAcknowledge(pic, 4);
  // The acknowledgement cleared the request bit; looking at the line again sets it, but IRQ 4 in
  // service holds it back until the end command.
  PicSetLines(pic, kIrq4);  // the source is still pending when the controller looks again
  EXPECT_EQ(PicNextInterrupt(pic), -1);
  PicWrite(pic, kPicCommandPort, 0x20);
  EXPECT_EQ(PicNextInterrupt(pic), 4);
  PicAcknowledge(pic, 4);
  PicWrite(pic, kPicCommandPort, 0x20);
  PicSetLines(pic, 0);  // served
  EXPECT_EQ(PicNextInterrupt(pic), -1);
}

TEST(Pic8259, Ocw3ChoosesTheRegisterPort20hReads) {
  Pic8259 pic = OpenPic();
  PicSetLines(pic, kIrq3 | kIrq4);
  // This splits the two registers, IRQ 3 in ISR and IRQ 4 in IRR, so each read shows which one was
  // chosen.
  PicAcknowledge(pic, 3);
  EXPECT_EQ(PicRead(pic, kPicCommandPort), kIrq4) << "IRR by default";
  PicWrite(pic, kPicCommandPort, 0x0B);
  EXPECT_EQ(PicRead(pic, kPicCommandPort), kIrq3);
  PicWrite(pic, kPicCommandPort, 0x0A);
  EXPECT_EQ(PicRead(pic, kPicCommandPort), kIrq4);
  PicWrite(pic, kPicCommandPort, 0x11);  // ICW1: ignored
  EXPECT_EQ(pic.isr, kIrq3);
  EXPECT_EQ(PicRead(pic, kPicMaskPort), 0x00);
}

}  // namespace
}  // namespace platform::pc
