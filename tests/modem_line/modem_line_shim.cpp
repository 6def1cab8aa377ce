// The modem-line test line's shim: a library preloaded into the door's
// process (or linked ahead of the C library into a test program) that
// answers the modem-line requests for a pty's slave as a serial card's
// driver would. The pty carries the bytes; the shared state of
// modem_line_state.h carries the lines.
//
// For a descriptor on a tty that a slot names: TIOCMGET gives the inputs
// the test set and the outputs the door set; TIOCMBIS, TIOCMBIC and
// TIOCMSET change DTR and RTS and record each change with its time;
// TIOCGICOUNT gives the change counts; termios2 speeds outside the
// standard rates fail when the test says so. Writes to the line are
// counted, and may lower inputs once a number of bytes is through. Every other request and descriptor goes to the C library.
#include <asm/termbits.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>

#include "modem_line_state.h"

namespace {

using modem_line::ModemLineSlot;
using modem_line::ModemLineState;

using IoctlFunction = int (*)(int, unsigned long, ...);
using WriteFunction = ssize_t (*)(int, const void*, size_t);

ModemLineState* State = nullptr;

// The shared block's descriptor: inherited, or opened once by its path.
int StateDescriptor() {
  static int opened = -1;
  const char* number = getenv(modem_line::kStateFdVariable);
  if (number != nullptr && *number != '\0') return atoi(number);
  if (opened >= 0) return opened;
  const char* path = getenv(modem_line::kStatePathVariable);
  if (path != nullptr && *path != '\0') opened = open(path, O_RDWR | O_CLOEXEC);
  return opened;
}

ModemLineState* SharedState() {
  if (State != nullptr) return State;
  const int fd = StateDescriptor();
  if (fd < 0) return nullptr;
  void* mapped = mmap(nullptr, sizeof(ModemLineState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mapped == MAP_FAILED) return nullptr;
  auto* state = static_cast<ModemLineState*>(mapped);
  if (state->magic.load() != modem_line::kStateMagic) {
    munmap(mapped, sizeof(ModemLineState));
    return nullptr;
  }
  State = state;
  return State;
}

ModemLineSlot* SlotOf(int fd) {
  ModemLineState* state = SharedState();
  if (state == nullptr) return nullptr;
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode)) return nullptr;
  for (ModemLineSlot& slot : state->lines) {
    if (slot.device.load() == static_cast<uint64_t>(status.st_rdev)) return &slot;
  }
  return nullptr;
}

uint64_t NowNanos() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000 + static_cast<uint64_t>(now.tv_nsec);
}

int Fail(int error) {
  errno = error;
  return -1;
}

void SetOutputs(ModemLineSlot& slot, uint32_t outputs) {
  outputs &= TIOCM_DTR | TIOCM_RTS;
  if (slot.outputs.exchange(outputs) == outputs) return;
  const uint32_t index = slot.eventCount.load();
  if (index < modem_line::kMostEvents) {
    slot.events[index].nanos.store(NowNanos());
    slot.events[index].outputs.store(outputs);
  }
  slot.eventCount.store(index + 1);
}

void LowerInputs(ModemLineSlot& slot) {
  const uint32_t lower = slot.lowerInputs.load() & slot.inputs.load();
  slot.lowerAtByte.store(0);
  if (lower & TIOCM_CTS) slot.ctsChanges.fetch_add(1);
  if (lower & TIOCM_DSR) slot.dsrChanges.fetch_add(1);
  if (lower & TIOCM_CAR) slot.dcdChanges.fetch_add(1);
  slot.inputs.fetch_and(~lower);
}

bool StandardSpeed(speed_t speed) {
  constexpr speed_t kStandard[] = {50,   75,    110,   134,   150,   200,    300,    600,    1200,
                                   1800, 2400,  4800,  9600,  19200, 38400,  57600,  115200, 230400};
  for (speed_t standard : kStandard) {
    if (speed == standard) return true;
  }
  return false;
}

// The answer for a request on a line's descriptor, or false to pass it on.
bool Answer(ModemLineSlot& slot, unsigned long request, void* argument, int& result) {
  const uint32_t refuse = slot.refuse.load();
  result = 0;
  switch (request) {
    case TIOCMGET:
      slot.modemRequests.fetch_add(1);
      if (refuse & modem_line::kRefuseGetLines) {
        result = Fail(EIO);
      } else {
        *static_cast<int*>(argument) = static_cast<int>(slot.inputs.load() | slot.outputs.load());
      }
      return true;
    case TIOCMBIS:
    case TIOCMBIC:
    case TIOCMSET: {
      if (refuse & modem_line::kRefuseSetLines) {
        result = Fail(EIO);
        return true;
      }
      const uint32_t bits = static_cast<uint32_t>(*static_cast<const int*>(argument));
      uint32_t outputs = slot.outputs.load();
      if (request == TIOCMBIS) outputs |= bits;
      if (request == TIOCMBIC) outputs &= ~bits;
      if (request == TIOCMSET) outputs = bits;
      SetOutputs(slot, outputs);
      return true;
    }
    case TIOCGICOUNT: {
      slot.modemRequests.fetch_add(1);
      if (refuse & modem_line::kRefuseCounts) {
        result = Fail(EINVAL);
        return true;
      }
      auto* counts = static_cast<serial_icounter_struct*>(argument);
      *counts = serial_icounter_struct{};
      counts->cts = static_cast<int>(slot.ctsChanges.load());
      counts->dsr = static_cast<int>(slot.dsrChanges.load());
      counts->rng = static_cast<int>(slot.riChanges.load());
      counts->dcd = static_cast<int>(slot.dcdChanges.load());
      return true;
    }
    case TCSETS2:
    case TCSETSW2:
    case TCSETSF2: {
      const auto* settings = static_cast<const termios2*>(argument);
      const bool odd = (settings->c_cflag & CBAUD) == BOTHER &&
                       (!StandardSpeed(settings->c_ospeed) || !StandardSpeed(settings->c_ispeed));
      if ((refuse & modem_line::kRefuseOddSpeeds) && odd) {
        result = Fail(EINVAL);
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

}  // namespace

extern "C" {

// True in a process where the shim answers (a test checks that it is linked).
int ModemLineShimActive() { return 1; }

int ioctl(int fd, unsigned long request, ...) noexcept {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  static const auto real = reinterpret_cast<IoctlFunction>(dlsym(RTLD_NEXT, "ioctl"));
  if (ModemLineSlot* slot = SlotOf(fd)) {
    int result = 0;
    if (Answer(*slot, request, argument, result)) return result;
  }
  return real(fd, request, argument);
}

ssize_t write(int fd, const void* bytes, size_t length) {
  static const auto real = reinterpret_cast<WriteFunction>(dlsym(RTLD_NEXT, "write"));
  const ssize_t written = real(fd, bytes, length);
  if (written > 0) {
    if (ModemLineSlot* slot = SlotOf(fd)) {
      slot->bytesWritten.fetch_add(static_cast<uint64_t>(written));
      if (!(slot->inputs.load() & TIOCM_CTS)) slot->bytesWhileCtsLow.fetch_add(static_cast<uint64_t>(written));
      const uint64_t now = NowNanos();
      slot->lastWriteNanos.store(now);
      uint64_t unset = 0;
      slot->firstWriteNanos.compare_exchange_strong(unset, now);
      const uint64_t lowerAt = slot->lowerAtByte.load();
      if (lowerAt != 0 && slot->bytesWritten.load() >= lowerAt) LowerInputs(*slot);
    }
  }
  return written;
}

}  // extern "C"
