// The test's side of the modem-line test line; see modem_line.h.
#include "modem_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>

// Keeps the state of the test lines in one shared memory block, where a test sets the modem's
// inputs and reads back outputs, counts and times through atomics. OpenModemLine pairs a new pty
// with a slot of the block, marked by the slave's device number, and the other calls on a line go
// through that slot, so the line must be opened first. CloseModemLine frees the slot, and
// DoorEnvironment tells a door process where to find the block.
extern "C" int ModemLineShimActive();

namespace modem_line {

namespace {

ModemLineState* State = nullptr;
int StateFd = -1;

// The first call builds the block and later calls return the same one. The variable is set last,
// so the descriptor it names already leads to a complete block with its magic in place.
ModemLineState& TheState() {
  if (State != nullptr) return *State;
  StateFd = memfd_create("modem-line-state", 0);  // inherited by children and exec'd doors
  if (StateFd < 0 || ftruncate(StateFd, sizeof(ModemLineState)) != 0) std::abort();
  void* mapped = mmap(nullptr, sizeof(ModemLineState), PROT_READ | PROT_WRITE, MAP_SHARED, StateFd, 0);
  if (mapped == MAP_FAILED) std::abort();
  State = new (mapped) ModemLineState;
  State->magic.store(kStateMagic);
  setenv(kStateFdVariable, std::to_string(StateFd).c_str(), 1);
  return *State;
}

void ClearSlot(ModemLineSlot& slot) {
  slot.device.store(0);
  slot.inputs.store(0);
  slot.outputs.store(0);
  slot.ctsChanges.store(0);
  slot.dsrChanges.store(0);
  slot.riChanges.store(0);
  slot.dcdChanges.store(0);
  slot.refuse.store(0);
  slot.lowerAtByte.store(0);
  slot.lowerInputs.store(0);
  slot.modemRequests.store(0);
  slot.bytesWritten.store(0);
  slot.bytesWhileCtsLow.store(0);
  slot.lastWriteNanos.store(0);
  slot.firstWriteNanos.store(0);
  // The old events may stay in their array, since OutputChanges reads only as many as this count
  // says.
  slot.eventCount.store(0);
}

}  // namespace

bool ShimActive() { return ModemLineShimActive() == 1; }

ModemLine OpenModemLine() {
  ModemLineState& state = TheState();
  ModemLine line;
  line.master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (line.master < 0 || grantpt(line.master) != 0 || unlockpt(line.master) != 0) return line;
  line.slave = ptsname(line.master);
  struct termios raw {};
  tcgetattr(line.master, &raw);
  // Raw mode keeps the pty from echoing or translating line ends, so tests can compare the bytes
  // exactly.
  cfmakeraw(&raw);
  tcsetattr(line.master, TCSANOW, &raw);
  struct stat status {};
  if (stat(line.slave.c_str(), &status) != 0) return line;
  for (ModemLineSlot& slot : state.lines) {
    const uint64_t device = slot.device.load();
    // Device 0 marks a free slot. One with this same device number is taken over too, since the
    // kernel gives out pty numbers again.
    if (device != 0 && device != static_cast<uint64_t>(status.st_rdev)) continue;
    ClearSlot(slot);
    slot.inputs.store(TIOCM_CTS | TIOCM_DSR | TIOCM_CAR);
    // Stored after the inputs, so whoever finds the slot by its device already sees the three
    // lines high.
    slot.device.store(static_cast<uint64_t>(status.st_rdev));
    line.slot = &slot;
    break;
  }
  return line;
}

void CloseModemLine(ModemLine& line) {
  if (line.slot != nullptr) ClearSlot(*line.slot);
  if (line.master >= 0) close(line.master);
  line = ModemLine{};
}

void SetInputs(const ModemLine& line, uint32_t tiocmInputs) {
  ModemLineSlot& slot = *line.slot;
  const uint32_t before = slot.inputs.load();
  // With CTS, DSR and CAR high before and only DSR and CAR asked for, the difference is CTS alone,
  // and just its count moves. A fall and a rise add two, though the level ends where it began.
  const uint32_t changed = before ^ tiocmInputs;
  // The counts move before the levels, so a reader that sees a new level
  // also sees its change counted.
  if (changed & TIOCM_CTS) slot.ctsChanges.fetch_add(1);
  if (changed & TIOCM_DSR) slot.dsrChanges.fetch_add(1);
  if (changed & TIOCM_RNG) slot.riChanges.fetch_add(1);
  if (changed & TIOCM_CAR) slot.dcdChanges.fetch_add(1);
  slot.inputs.store(tiocmInputs & (TIOCM_CTS | TIOCM_DSR | TIOCM_CAR | TIOCM_RNG));
}

void SetInput(const ModemLine& line, uint32_t tiocmBit, bool high) {
  const uint32_t inputs = Inputs(line);
  SetInputs(line, high ? inputs | tiocmBit : inputs & ~tiocmBit);
}

uint32_t Inputs(const ModemLine& line) { return line.slot->inputs.load(); }

uint32_t Outputs(const ModemLine& line) { return line.slot->outputs.load(); }

std::vector<OutputChange> OutputChanges(const ModemLine& line) {
  std::vector<OutputChange> changes;
  // The cap keeps the loop inside the array when the count exceeds kMostEvents.
  const uint32_t count = std::min<uint32_t>(line.slot->eventCount.load(), kMostEvents);
  for (uint32_t i = 0; i < count; ++i) {
    changes.push_back({line.slot->events[i].nanos.load(), line.slot->events[i].outputs.load()});
  }
  return changes;
}

// Replaces the whole mask, so a second call drops the refusals of the first.
void Refuse(const ModemLine& line, uint32_t requests) { line.slot->refuse.store(requests); }

void LowerAfterBytes(const ModemLine& line, uint32_t tiocmInputs, uint64_t bytes) {
  line.slot->lowerInputs.store(tiocmInputs);
  // Counted from the bytes already written: with 120 out, a request for 500 sets the mark at 620.
  // It is stored after the inputs, so the new mark is not seen without them.
  line.slot->lowerAtByte.store(line.slot->bytesWritten.load() + bytes);
}

uint64_t BytesWritten(const ModemLine& line) { return line.slot->bytesWritten.load(); }

void NoteNextWrite(const ModemLine& line) { line.slot->firstWriteNanos.store(0); }

uint64_t NextWriteNanos(const ModemLine& line) { return line.slot->firstWriteNanos.load(); }

uint64_t BytesWhileCtsLow(const ModemLine& line) { return line.slot->bytesWhileCtsLow.load(); }

std::vector<std::string> DoorEnvironment() {
  // Makes sure StateFd is open before the path below is built from it. That path, such as
  // /proc/4200/fd/5, holds only while this process lives.
  TheState();
  return {std::string("LD_PRELOAD=") + MODEM_LINE_SHIM_PATH, std::string(kStateFdVariable) + "=",
          std::string(kStatePathVariable) + "=/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(StateFd)};
}

uint64_t MonotonicNanos() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000 + static_cast<uint64_t>(now.tv_nsec);
}

}  // namespace modem_line
