// The state a modem-line test line shares between the test and the shim
// that answers for the line inside the door's process: the inputs the test
// drives (CTS, DSR, DCD, RI) with a count of changes for each, the outputs
// the door drives (DTR, RTS) with the time of each change, and the
// requests the test tells the line to refuse.
//
// One block of shared memory holds four lines. The test writes the inputs
// and the refusals; the shim writes the outputs, the events and the
// counts. Every field is a lock-free atomic, so the two processes need no
// lock.
#pragma once

#include <atomic>
#include <cstdint>

namespace modem_line {

constexpr uint32_t kStateMagic = 0x4D4C5331;  // "MLS1"
constexpr int kMostLines = 4;
constexpr int kMostEvents = 4096;

// What a line refuses, as bits of ModemLineSlot::refuse.
constexpr uint32_t kRefuseGetLines = 1u << 0;    // TIOCMGET fails with EIO (the device is gone)
constexpr uint32_t kRefuseSetLines = 1u << 1;    // TIOCMBIS, TIOCMBIC, TIOCMSET fail with EIO
constexpr uint32_t kRefuseCounts = 1u << 2;      // TIOCGICOUNT fails with EINVAL (no counters)
constexpr uint32_t kRefuseOddSpeeds = 1u << 3;   // a termios2 speed outside the standard rates fails with EINVAL

// One change of DTR or RTS: the outputs after it, and when (CLOCK_MONOTONIC).
struct OutputEvent {
  std::atomic<uint64_t> nanos{0};
  std::atomic<uint32_t> outputs{0};  // TIOCM_DTR | TIOCM_RTS
};

struct ModemLineSlot {
  std::atomic<uint64_t> device{0};   // st_rdev of the line's tty; 0: the slot is free
  std::atomic<uint32_t> inputs{0};   // TIOCM_CTS | TIOCM_DSR | TIOCM_CAR | TIOCM_RNG
  std::atomic<uint32_t> outputs{0};  // TIOCM_DTR | TIOCM_RTS
  // Changes of CTS, DSR, RI and DCD, as TIOCGICOUNT gives them.
  std::atomic<uint32_t> ctsChanges{0};
  std::atomic<uint32_t> dsrChanges{0};
  std::atomic<uint32_t> riChanges{0};
  std::atomic<uint32_t> dcdChanges{0};
  std::atomic<uint32_t> refuse{0};
  // The far end's own move, as a modem whose buffer fills: once this many
  // bytes have been written (0: never), the inputs `lowerAtByte` fall.
  std::atomic<uint64_t> lowerAtByte{0};
  std::atomic<uint32_t> lowerInputs{0};
  // What the door did on the line.
  std::atomic<uint64_t> modemRequests{0};    // TIOCMGET and TIOCGICOUNT answered
  std::atomic<uint64_t> bytesWritten{0};
  std::atomic<uint64_t> bytesWhileCtsLow{0};  // written while CTS was low
  std::atomic<uint64_t> lastWriteNanos{0};
  std::atomic<uint64_t> firstWriteNanos{0};  // the first write since the test set it to 0
  std::atomic<uint32_t> eventCount{0};       // events recorded (at most kMostEvents kept)
  OutputEvent events[kMostEvents];
};

struct ModemLineState {
  std::atomic<uint32_t> magic{0};
  ModemLineSlot lines[kMostLines];
};

// The environment variables that name the shared block to the shim: the
// number of an inherited descriptor (a memfd) holding a ModemLineState, or
// a path that opens it (the test's descriptor under /proc, for a door
// started with none of the test's descriptors).
constexpr const char* kStateFdVariable = "MODEM_LINE_STATE_FD";
constexpr const char* kStatePathVariable = "MODEM_LINE_STATE_PATH";

}  // namespace modem_line
