// The line behind each COM port's UART: what the UART drives onto it, the
// backend that carries it (a device, a socket, a scripted far end under
// tests), and the steps the simulated PC runs on it.
//
// A line is opened at the first access to its UART's registers. Until the
// program has programmed the UART (its first write of MCR with OUT2 on)
// the UART is not connected: nothing is read from the line, no byte is
// sent (a byte written to THR is dropped), no line setting changes and
// nothing is hung up. Once programmed, DTR and RTS follow MCR, and MCR
// going to DTR and OUT2 both off from any value with either on is a
// hang-up. The line is read only while the UART's receive interrupt is
// enabled (IER bit 0) and RBR is empty, one byte at a time (and, while a
// line without modem lines is held for flow control, ahead up to
// kMostReadAhead), so what the caller sends once the port is closed stays
// in the connection.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/pc/telnet.h"
#include "platform/pc/uart16450.h"

namespace platform::pc {

enum class LineKind : uint8_t {
  kUnopened,  // no register of the UART has been touched yet
  kAbsent,    // the backend could not be opened: the UART does not answer
  kScripted,  // a far end that a test feeds and drains (testing_line.h)
  kDevice,    // a tty: a device path, or a tty given as fd:N
  kSocket,    // a connected stream socket given as fd:N
};

// The read-ahead's bound: bytes a line held for flow control takes in
// from the host, beyond what the UART takes, to find the far end's XON
// and XOFF behind them.
constexpr size_t kMostReadAhead = 64 * 1024;

// A line without pacing (a socket, a pty) gathers what the transmitter
// sends and writes it once this many bytes are in, or before the program
// waits, so the far end's XOFF finds at most this many (and the bytes in
// THR and the shift register) on their way after it.
constexpr size_t kOutBatch = 60;

// A descriptor line's state, a tty's or a socket's (line_stream.cpp).
struct StreamLine {
  int fd = -1;
  bool open = false;        // the descriptor is open and not hung up
  bool farEndGone = false;  // the far end closed, and every byte it sent has been read
  bool writeFailed = false; // the far end takes no more bytes; what is sent is dropped
  bool readyHint = false;   // the idle wait saw the descriptor ready
  bool batching = false;    // unpaced (no modem lines): sent bytes gather into batches
  bool lookedBeforeBatch = false;  // read before the last batch: the clock's read waits a turn
  bool writeBlocked = false;  // the last write found no room: none again until the wait sees it ready
  int noDelayBefore = -1;   // a TCP connection's TCP_NODELAY as the board left it (-1: not TCP)
  uint64_t reads = 0;       // host calls made on the descriptor, for the tests
  uint64_t writes = 0;
  uint64_t quietUntilUs = 0;    // the last read found nothing: no read before this host time
  int waitId = 0;               // the idle wait source, and what it asks for now
  int waitFd = -1;
  short waitEvents = 0;
  std::array<uint8_t, 128> out{};  // bytes for the far end that it has not taken yet
  size_t outStart = 0;
  size_t outLength = 0;
  // Data read ahead while the line is held for flow control (after the
  // telnet filter), oldest first; the UART takes these before the host's.
  std::deque<uint8_t> ahead;
  std::deque<uint8_t> aheadControl;  // XON and XOFF found in what was read ahead, for the UART first
};

// The change counts of a tty's modem inputs (TIOCGICOUNT).
struct ModemCounts {
  int cts = 0;
  int dsr = 0;
  int ri = 0;
  int dcd = 0;
  bool operator==(const ModemCounts&) const = default;
};

// The modem inputs of a tty that reports them (line_modem.cpp): when they
// were last looked at, and the counts seen then.
struct ModemSampling {
  uint64_t lastMs = 0;          // the last look, on the platform's monotonic clock
  uint64_t nextMs = 0;          // when the next timed look is due
  uint64_t wakeAskedMs = 0;     // the idle wait has been asked to wake then
  bool sampled = false;         // looked at once at least
  bool countsRefused = false;   // the device keeps no change counts: every look reads the lines
  ModemCounts counts;
  bool sampledForThr = false;   // looked at for the byte now waiting in THR
};

// The speed a tty runs at, and whether it is the one the divisor asks for.
struct LineSpeed {
  uint32_t wanted = 0;   // bits per second the divisor latch gives
  uint32_t running = 0;  // what the device took; differs when it refused `wanted`
};

// What a tty adds (line_device.cpp).
struct DeviceLine {
  bool ownsFd = false;      // opened here (from a path, or again from fd:N), not handed over
  bool blockingFd = false;  // handed over without O_NONBLOCK: each read and write polls first
  int handedFd = -1;        // a blocking fd:N opened again without blocking: the one handed over
  bool modemLines = false;  // the device reports CTS, DSR and DCD and carries DTR and RTS
  ModemSampling modem;
  LineSpeed speed;          // as last set
};

// A descriptor line that speaks telnet (the ",telnet" suffix).
struct TelnetLine {
  bool on = false;
  TelnetFilter filter;
};

// A far end that a test feeds and drains (its steps: testing_line.cpp).
struct ScriptedLine {
  std::deque<int> wire;  // bytes (and breaks) sent by the far end, not yet received
  std::string sent;      // bytes the UART has put on the wire, not yet taken
  bool paced = false;
  bool transmitPaced = false;
  uint64_t nextArrivalUs = 0;  // paced: when the next byte arrives; 0 while not timed
  uint64_t shiftEndsUs = 0;    // paced transmit: when the byte being sent is out
  uint64_t lastEndUs = 0;      // paced transmit: when the byte before was out
  uint64_t lastEndRun = 0;     // and in which service point that was seen
  bool closing = false;        // DCD falls once the wire is read empty
  uint8_t lines = kMsrCts | kMsrDsr | kMsrDcd;
};

struct Line {
  LineKind kind = LineKind::kUnopened;
  // What the UART drives. Until the UART is programmed the line keeps the
  // levels the board left it with (up).
  bool programmed = false;
  bool dtr = true;
  bool rts = true;
  int hangUps = 0;
  // The backend's own state: only the records its kind uses are in use.
  StreamLine stream;      // Device, Socket
  DeviceLine device;      // Device
  TelnetLine telnet;      // Device, Socket
  ScriptedLine scripted;  // Scripted
};

struct Com {
  int number = 0;     // 1..4
  uint16_t base = 0;  // I/O address of register 0
  uint8_t irq = 0;
  Uart16450 uart;
  Line line;
};

// True when the UART answers at its address (its line is open or scripted).
inline bool LineAnswers(const Com& com) {
  return com.line.kind != LineKind::kUnopened && com.line.kind != LineKind::kAbsent;
}

// line_config.cpp: VORTAN_COM1 .. VORTAN_COM4 name the backends: a device
// path, or fd:N (a descriptor left open for the door: a connected socket
// or a tty), either with the suffix ",telnet". Unset or empty is
// /dev/ttyS0 .. /dev/ttyS3.
struct LineSetting {
  enum class Kind : uint8_t { kPath, kDescriptor, kInvalid };
  Kind kind = Kind::kInvalid;
  std::string path;  // Path
  int fd = -1;       // Descriptor
  bool telnet = false;
};
LineSetting ParseLineSetting(std::string_view text);
// Opens the line of `com` as its variable names it, or makes it Absent.
void OpenLine(Com& com);

// line.cpp: the steps, whatever the backend. PumpLine moves bytes between
// the line and the UART and follows the modem inputs; it gives true when a
// paced line has more due at once (the service point then delivers
// interrupts and pumps again).
bool PumpLine(Com& com);
void ModemControlWritten(Com& com, uint8_t mcrBefore);
void LineControlWritten(Com& com);  // LCR written with DLAB off
void RefreshModemInputs(Com& com);  // before the CPU reads MSR (a polling driver's look)
void CloseLine(Com& com);           // test reset: back to Unopened

// line_stream.cpp: descriptor lines.
void StreamStart(Com& com);  // after a backend opened: wait source, modem inputs
bool StreamPump(Com& com);
void StreamFlush(Com& com);  // writes what a batching line has gathered
// Nothing moves on the line until the program touches its UART or the
// idle wait sees the descriptor ready: a service point would do nothing.
bool StreamSettled(const Com& com);
void StreamHangUp(Com& com);
void StreamClose(Com& com);
uint8_t StreamModemInputs(const Line& line);

// Results of one read or write on a descriptor line.
constexpr long kIoWouldBlock = -1;  // nothing now; try later
constexpr long kIoEnded = -2;       // the far end is gone (end of file, or an error)

// line_device.cpp: ttys, on the line's descriptor `fd`.
int DeviceOpenPath(DeviceLine& device, const std::string& path);  // the descriptor, or -1
// A handed-over tty; gives the descriptor the line uses (-1: not a tty).
// A blocking tty without modem lines (a pty) is opened again through the
// descriptor itself, without blocking, so its writes take whole batches.
int DeviceOpenDescriptor(DeviceLine& device, int fd);
// Raw, the frame LCR gives, and the speed the divisor gives (exact where
// the device takes it, else the nearest standard rate); gives the speed.
LineSpeed DeviceApplyLineControl(int fd, const Uart16450& uart);
void DeviceApplyModemOutputs(const DeviceLine& device, int fd, bool dtr, bool rts);
bool DeviceModemInputs(int fd, uint8_t& msrLines);  // false when the device refuses
bool DeviceModemCounts(int fd, ModemCounts& counts);  // false when it keeps none
long DeviceOutputQueued(int fd);     // bytes the kernel still holds for sending
long DeviceRead(const DeviceLine& device, int fd, uint8_t* bytes, size_t length);
long DeviceWrite(const DeviceLine& device, int fd, const uint8_t* bytes, size_t length);
void DeviceClose(int fd);

// line_socket.cpp: sockets.
bool SocketUsable(int fd);  // a connected stream socket
long SocketRead(int fd, uint8_t* bytes, size_t length);
long SocketWrite(int fd, const uint8_t* bytes, size_t length);
void SocketHangUp(int fd);  // shut down and closed
// TCP_NODELAY on a TCP connection: gives the setting it had (0 or 1), or
// -1 for another kind of socket or a refusal; the give-back restores 0.
int SocketTakeNoDelay(int fd);
void SocketGiveBackNoDelay(int fd, int before);

// line_device_speed.cpp: a speed the standard rates lack, through termios2.
// Gives the speed the device runs at afterwards, or 0 when it refused.
uint32_t DeviceSetExactSpeed(int fd, uint32_t bitsPerSecond);
uint32_t DeviceSpeed(int fd);  // the output speed now, in bits per second; 0 when unknown

// line_modem.cpp: the modem inputs of a tty that reports them, looked at
// at a bounded rate and latched into MSR as the chip latches a change.
// ModemFollow runs at every pump; ModemLookBeforeShift before THR's byte
// moves on to the shift register (true when a change was latched, so the
// modem-status interrupt is served before the next byte starts);
// ModemLookForRead before the CPU reads MSR, for a driver that polls MSR
// with the modem-status interrupt off.
void ModemStart(Com& com);
void ModemFollow(Com& com);
bool ModemLookBeforeShift(Com& com);
void ModemLookForRead(Com& com);

// testing_line.cpp: scripted far ends.
bool ScriptedPump(Com& com);

}  // namespace platform::pc
