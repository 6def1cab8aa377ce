// The device backend: a stream line on a tty (device_io.cpp), with its
// modem lines where it reports them (device_modem.cpp); one record for
// each COM port.
#include "platform/pc/line_device.h"

#include <algorithm>
#include <array>

#include "platform/clock.h"
#include "platform/pc/device_modem.h"
#include "platform/wait.h"

namespace platform::pc {

namespace {

// Joins the shared stream code to a tty. Each step in kDeviceLine finds its DeviceLine through
// Line::context and passes the work to the stream, device or modem functions, while the stream
// calls back through a StreamHost table for its reads and writes. Attach chooses that table by
// whether the device reports modem lines, and the same flag decides how a hang-up is carried out.
std::array<DeviceLine, 4> Devices;

DeviceLine& DeviceOf(const Com& com) { return *static_cast<DeviceLine*>(com.line.context); }

long Read(Com& com, uint8_t* bytes, size_t length) { return DeviceRead(DeviceOf(com).device, bytes, length); }
long Write(Com& com, const uint8_t* bytes, size_t length) {
  return DeviceWrite(DeviceOf(com).device, bytes, length);
}
bool HungUp(Com& com) { return DeviceHungUp(DeviceOf(com).device.fd); }
long Queued(Com& com) { return DeviceOutputQueued(DeviceOf(com).device.fd); }
bool HoldsThr(Com& com) { return ModemHoldsThr(com, DeviceOf(com)); }

constexpr StreamHost kBatchingHost = {&Read, &Write, &HungUp, nullptr, nullptr};
constexpr StreamHost kModemLinesHost = {&Read, &Write, &HungUp, &Queued, &HoldsThr};

// A paced transmitter: the idle wait wakes once the byte being sent is out.
void AskWakeForPacing(const Com& com, const DeviceLine& line) {
  // With bytes still in the stream's output batch, or nothing in the shift register, there is no
  // single byte whose end is worth waking for.
  if (!line.device.modemLines || !com.uart.shifting || line.stream.out.length > 0) return;
  // A character of 1041 us gives 1 ms; one of 86 us would divide to 0, and the minimum of 1 keeps
  // the wake time ahead of now.
  const uint64_t characterMs = std::max<uint64_t>(1, UartCharacterMicros(com.uart) / 1000);
  WakeBy(MonotonicMs() + characterMs);
}

bool Pump(Com& com) {
  DeviceLine& line = DeviceOf(com);
  const bool again = StreamPump(com, line.stream);
  // Tested after the pump, so a line that ended during it gets no modem look and asks for no wake.
  if (line.stream.open) {
    ModemFollow(com, line);
    AskWakeForPacing(com, line);
  }
  return again;
}

void LineControl(Com& com) { com.line.speed = DeviceApplyLineControl(DeviceOf(com).device.fd, com.uart); }

void ModemOutputs(Com& com) {
  const DeviceLine& line = DeviceOf(com);
  if (line.stream.open && line.device.modemLines) {
    DeviceApplyModemOutputs(line.device.fd, com.line.dtr, com.line.rts);
  }
}

void HangUp(Com& com) {
  DeviceLine& line = DeviceOf(com);
  if (!line.stream.open || line.device.modemLines) return;  // DTR has fallen on a device with modem lines
  StreamWriteOut(com, line.stream);  // what was sent before the hang-up goes first
  // Both descriptors go, because the far end of a pty sees no hang-up while any open of the slave
  // remains. The -1 values keep the device record from naming a number the host may give out
  // again.
  DeviceClose(line.device.fd);
  DeviceClose(line.device.handedFd);
  line.device.fd = -1;
  line.device.handedFd = -1;
  StreamHungUp(com, line.stream);
}

void LookAtModemInputs(Com& com) { ModemLookForRead(com, DeviceOf(com)); }
bool Flush(Com& com) { return StreamFlush(com, DeviceOf(com).stream); }
LineWatch Watch(const Com& com) { return StreamWatch(com, DeviceOf(com).stream); }
void Ready(Com& com) { StreamReady(DeviceOf(com).stream); }
LineQuiet QuietUntil(const Com& com) { return StreamQuietUntil(com, DeviceOf(com).stream); }

void Close(Com& com) {
  DeviceLine& line = DeviceOf(com);
  // Unlike HangUp, this leaves handedFd open, and closes the working descriptor only if the record
  // owns it.
  if (line.stream.open && line.device.ownsFd) DeviceClose(line.device.fd);
  line = DeviceLine{};
}

constexpr LineBackend kDeviceLine = {
    .pump = &Pump,
    .lineControl = &LineControl,
    .modemOutputs = &ModemOutputs,
    .hangUp = &HangUp,
    .lookAtModemInputs = &LookAtModemInputs,
    .flush = &Flush,
    .watch = &Watch,
    .ready = &Ready,
    .quietUntil = &QuietUntil,
    .close = &Close,
};

void Attach(Com& com, const DeviceHandle& device, bool telnet) {
  DeviceLine& line = Devices[com.number - 1];
  // This must come before the record is cleared: closing the old line may go through this same
  // record, and needs the descriptor still in it.
  AttachLine(com, kDeviceLine, &line);  // whatever was there is closed first
  com.line.idleUntilTouched = !device.modemLines;  // a device with modem lines is looked at by the clock
  line = DeviceLine{};
  line.device = device;
  StreamLine& stream = line.stream;
  stream.host = device.modemLines ? &kModemLinesHost : &kBatchingHost;
  stream.fd = device.fd;
  stream.modemLines = device.modemLines;
  stream.telnet = telnet;
  StreamStart(com, stream);
  if (device.modemLines) ModemStart(com, line);
}

}  // namespace

bool AttachDevicePath(Com& com, const std::string& path, bool telnet) {
  DeviceHandle device;
  // A failed open returns before Attach, so a line already plugged in stays as it was.
  if (!DeviceOpenPath(device, path)) return false;
  Attach(com, device, telnet);
  return true;
}

bool AttachDeviceDescriptor(Com& com, int fd, bool telnet) {
  DeviceHandle device;
  if (!DeviceOpenDescriptor(device, fd)) return false;
  Attach(com, device, telnet);
  return true;
}

}  // namespace platform::pc
