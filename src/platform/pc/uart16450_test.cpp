// The 16450 model against the register facts a driver depends on.
#include "platform/pc/uart16450.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform::pc {
namespace {

// One step of a register fact: what the CPU or the line does, and for a
// read, what it must give.
struct Step {
  // kWrite and kRead are the CPU's side; the other kinds are events on the line's side.
  enum Kind { kWrite, kRead, kArrive, kBreak, kShift, kEndShift, kInputs } kind;
  // Used by kWrite and kRead only; the builders of the other steps pass 0.
  int offset = 0;
  // The byte to write, the byte a read must give, the byte that arrives, or the modem lines,
  // depending on kind.
  uint8_t value = 0;
};

Step W(int offset, uint8_t value) { return {Step::kWrite, offset, value}; }
Step R(int offset, uint8_t expected) { return {Step::kRead, offset, expected}; }
Step Arrive(uint8_t byte) { return {Step::kArrive, 0, byte}; }
Step BreakArrives() { return {Step::kBreak, 0, 0}; }
Step Shift() { return {Step::kShift, 0, 0}; }
Step ShiftDone() { return {Step::kEndShift, 0, 0}; }
Step Inputs(uint8_t lines) { return {Step::kInputs, 0, lines}; }

// The steps share one chip and run in order, so each starts from the state the earlier ones left,
// including the effects of reads.
struct Fact {
  const char* name;
  std::vector<Step> steps;
};

const std::vector<Fact>& Facts() {
  // Expected values add up register bits. In the priorities fact, LSR 63h is the idle 60h plus DR
  // (01h) and OE (02h), as 'B' came before 'A' was read. In the break fact, 79h is 60h plus DR, FE
  // (08h) and BI (10h). In the deltas fact, DCD falls, rises and falls again, yet leaves a single
  // 08h, so MSR reads 38h.
  static const std::vector<Fact> facts = {
      {"reset state", {R(kLsr, 0x60), R(kIir, 0x01), R(kIer, 0x00), R(kLcr, 0x00), R(kMcr, 0x00),
                       R(kMsr, 0x00)}},
      {"priorities: line status, received data, transmitter empty, modem status",
       {W(kIer, 0x0F), Inputs(kMsrCts), Arrive('A'), Arrive('B'),
        R(kIir, 0x06), R(kLsr, 0x63),  // overrun; reading LSR clears it
        R(kIir, 0x04), R(kRbr, 'B'),   // the overrunning byte took RBR's place
        R(kIir, 0x02), R(kIir, 0x00),  // reading IIR while it shows THRE clears THRE
        R(kMsr, 0x11), R(kIir, 0x01)}},
      {"a source counts only with its IER bit",
       {Arrive('A'), Inputs(kMsrDcd), W(kIer, 0x02), R(kIir, 0x02), R(kIir, 0x01), W(kIer, 0x00),
        R(kIir, 0x01), W(kIer, 0x01), R(kIir, 0x04)}},
      {"writing THR clears THRE, which rises again as THR moves on",
       {W(kIer, 0x02), R(kLsr, 0x60), W(kThr, 'x'), R(kIir, 0x01), R(kLsr, 0x00), Shift(),
        R(kLsr, 0x20), R(kIir, 0x02), ShiftDone(), R(kLsr, 0x60)}},
      {"THRE raised again when IER bit 1 goes from 0 to 1 while THR is empty",
       {W(kIer, 0x02), R(kIir, 0x02), R(kIir, 0x01), W(kIer, 0x02), R(kIir, 0x01), W(kIer, 0x00),
        W(kIer, 0x02), R(kIir, 0x02)}},
      {"no THRE on the IER edge while THR holds a byte",
       {W(kThr, 'x'), W(kIer, 0x02), R(kIir, 0x01), Shift(), R(kIir, 0x02)}},
      {"DLAB: offsets 0 and 1 are the divisor latch",
       {W(kLcr, 0x80), W(kDll, 0x0C), W(kDlm, 0x00), R(kDll, 0x0C), R(kDlm, 0x00), W(kLcr, 0x03),
        R(kIer, 0x00), R(kLcr, 0x03), R(kLsr, 0x60)}},
      {"IER written under DLAB lands in the divisor's high byte",
       {W(kLcr, 0x80), W(kIer, 0x0F), W(kLcr, 0x03), R(kIer, 0x00), W(kLcr, 0x80), R(kDlm, 0x0F)}},
      {"receiving under DLAB: RBR unreachable until DLAB is cleared",
       {W(kLcr, 0x80), W(kDll, 0x30), Arrive('q'), R(kRbr, 0x30), R(kLsr, 0x61), W(kLcr, 0x03),
        R(kRbr, 'q'), R(kLsr, 0x60)}},
      {"IER bits 4-7 and MCR bits 5-7 read 0", {W(kIer, 0xFF), R(kIer, 0x0F), W(kMcr, 0xFF), R(kMcr, 0x1F)}},
      {"no FIFOs: an FCR write leaves IIR bits 6 and 7 at 0", {W(kIir, 0xC7), R(kIir, 0x01)}},
      {"MSR deltas: one per changed line, kept until MSR is read",
       {Inputs(kMsrCts | kMsrDsr | kMsrDcd), R(kMsr, 0xBB), R(kMsr, 0xB0), Inputs(kMsrCts | kMsrDsr),
        Inputs(kMsrCts | kMsrDsr | kMsrDcd), Inputs(kMsrCts | kMsrDsr), R(kMsr, 0x38), R(kMsr, 0x30)}},
      {"TERI only on RI's trailing edge", {Inputs(kMsrRi), R(kMsr, 0x40), Inputs(0), R(kMsr, 0x04)}},
      {"modem status clears on reading MSR",
       {W(kIer, 0x08), Inputs(kMsrDcd), R(kIir, 0x00), R(kMsr, 0x88), R(kIir, 0x01)}},
      {"a break arrives as 00h with BI and FE",
       {W(kIer, 0x05), BreakArrives(), R(kIir, 0x06), R(kLsr, 0x79), R(kIir, 0x04), R(kRbr, 0x00),
        R(kIir, 0x01)}},
      {"the scratch register keeps its byte", {W(kScr, 0x5A), R(kScr, 0x5A)}},
  };
  return facts;
}

TEST(Uart16450, KeepsTheRegisterFactsADriverReliesOn) {
  for (const Fact& fact : Facts()) {
    SCOPED_TRACE(fact.name);
    // A new chip for each fact keeps pending interrupts and deltas from leaking into the next one.
    Uart16450 uart;
    UartReset(uart);
    for (size_t i = 0; i < fact.steps.size(); ++i) {
      const Step& step = fact.steps[i];
      switch (step.kind) {
        case Step::kWrite: UartCpuWrite(uart, step.offset, step.value); break;
        case Step::kRead:
          // The read takes effect as well as being checked, so removing or reordering a read in a
          // fact can change what later steps see.
          EXPECT_EQ(UartCpuRead(uart, step.offset), step.value) << "step " << i << ", offset " << step.offset;
          break;
        case Step::kArrive: UartReceive(uart, step.value); break;
        case Step::kBreak: UartReceiveBreak(uart); break;
        // The byte given back is dropped here; the facts check only what the shift does to LSR and
        // IIR.
        case Step::kShift: UartStartShift(uart); break;
        case Step::kEndShift: UartEndShift(uart); break;
        case Step::kInputs: UartSetModemInputs(uart, step.value); break;
      }
    }
  }
}

TEST(Uart16450, Out2GatesTheInterruptLine) {
  struct Row {
    uint8_t mcr;
    uint8_t ier;
    bool line;
  };
  // 03h sets MCR bits other than OUT2 and must keep the line off, while 08h is OUT2 alone and is
  // enough. The last two rows have OUT2 on but no enabled source pending, so the line stays off as
  // well.
  const Row rows[] = {
      {0x00, 0x02, false}, {0x03, 0x02, false}, {0x08, 0x02, true}, {0x0B, 0x02, true},
      {0x0B, 0x00, false}, {0x0B, 0x01, false},  // received data enabled, nothing received
  };
  for (const Row& row : rows) {
    Uart16450 uart;
    // The line is worked out from the registers when asked, so writing MCR before IER gives the
    // same result as the other order.
    UartCpuWrite(uart, kMcr, row.mcr);
    UartCpuWrite(uart, kIer, row.ier);  // THR is empty: the edge raises THRE
    EXPECT_EQ(UartInterruptLine(uart), row.line) << "MCR " << int{row.mcr} << " IER " << int{row.ier};
  }
}

TEST(Uart16450, ResetKeepsTheModemInputsWithoutDeltas) {
  Uart16450 uart;
  // This also sets the CTS and DCD deltas, so MSR holds 99h before the reset.
  UartSetModemInputs(uart, kMsrCts | kMsrDcd);
  UartCpuWrite(uart, kIer, 0x0F);
  UartCpuWrite(uart, kMcr, 0x0B);
  UartReset(uart);
  // An exact match with 90h proves both halves: the lines survived and the deltas 09h are gone.
  EXPECT_EQ(UartCpuRead(uart, kMsr), kMsrCts | kMsrDcd);
  EXPECT_EQ(UartCpuRead(uart, kIer), 0);
  EXPECT_EQ(UartCpuRead(uart, kMcr), 0);
}

TEST(Uart16450, CharacterTimeFollowsDivisorAndFrame) {
  struct Row {
    uint8_t lcr;
    // Sixteen bits, the width of the latch, so 65536 can be asked for only as 0.
    uint16_t divisor;
    uint32_t micros;
  };
  // For 1Eh the frame is 1 start, 7 data, 1 parity and 2 stop bits, or 22 half bits: 22 * 48 *
  // 1000000 / 230400 = 4583. For 04h it is 1 start, 5 data and 1.5 stop bits, or 15 half bits,
  // which gives 781.
  const Row rows[] = {
      {0x03, 12, 1041},   // 8N1 at 9600: 10 bits
      {0x03, 1, 86},      // 8N1 at 115200
      {0x1E, 48, 4583},   // 7E2 at 2400: 11 bits
      {0x04, 12, 781},    // 5N1.5 at 9600: 7.5 bits
      {0x03, 0, 5688888}, // a zero divisor divides by 65536
  };
  for (const Row& row : rows) {
    Uart16450 uart;
    // The fields are set directly, which avoids having to switch DLAB on for the divisor and off
    // again for the frame.
    uart.lcr = row.lcr;
    uart.dll = static_cast<uint8_t>(row.divisor & 0xFF);
    uart.dlm = static_cast<uint8_t>(row.divisor >> 8);
    // The exact times are mostly fractions, such as 86.8 for 8N1 at divisor 1, so the small
    // tolerance accepts rounding either way.
    EXPECT_NEAR(UartCharacterMicros(uart), row.micros, 2) << "LCR " << int{row.lcr} << " divisor " << row.divisor;
  }
}

}  // namespace
}  // namespace platform::pc
