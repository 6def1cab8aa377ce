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
// enabled (IER bit 0) and RBR is empty, one byte at a time, so what the
// caller typed ahead stays in the connection once the port is closed.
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

// A descriptor line's state, a tty's or a socket's (line_stream.cpp).
struct StreamLine {
  int fd = -1;
  bool open = false;        // the descriptor is open and not hung up
  bool farEndGone = false;  // the far end closed, and every byte it sent has been read
  bool writeFailed = false; // the far end takes no more bytes; what is sent is dropped
  bool readyHint = false;   // the idle wait saw the descriptor ready
  uint64_t quietUntilUs = 0;    // the last read found nothing: no read before this host time
  uint64_t nextModemPollMs = 0; // when to look at a device's modem lines again
  int waitId = 0;               // the idle wait source, and what it asks for now
  int waitFd = -1;
  short waitEvents = 0;
  std::array<uint8_t, 128> out{};  // bytes for the far end that it has not taken yet
  size_t outStart = 0;
  size_t outLength = 0;
};

// What a tty adds (line_device.cpp).
struct DeviceLine {
  bool ownsFd = false;      // opened here from a path, not handed over as fd:N
  bool blockingFd = false;  // handed over without O_NONBLOCK: each read and write polls first
  bool modemLines = false;  // the device reports CTS, DSR and DCD and carries DTR and RTS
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
bool LineAnswers(const Com& com);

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
void RefreshModemInputs(Com& com);  // before the CPU reads MSR
void CloseLine(Com& com);           // test reset: back to Unopened

// line_stream.cpp: descriptor lines.
void StreamStart(Com& com);  // after a backend opened: wait source, modem inputs
bool StreamPump(Com& com);
void StreamHangUp(Com& com);
void StreamClose(Com& com);
uint8_t StreamModemInputs(const Line& line);

// Results of one read or write on a descriptor line.
constexpr long kIoWouldBlock = -1;  // nothing now; try later
constexpr long kIoEnded = -2;       // the far end is gone (end of file, or an error)

// line_device.cpp: ttys, on the line's descriptor `fd`.
int DeviceOpenPath(DeviceLine& device, const std::string& path);  // the descriptor, or -1
bool DeviceOpenDescriptor(DeviceLine& device, int fd);
void DeviceApplyLineControl(int fd, const Uart16450& uart);  // speed from the divisor, frame from LCR, raw
void DeviceApplyModemOutputs(const DeviceLine& device, int fd, bool dtr, bool rts);
uint8_t DeviceModemInputs(int fd);   // MSR line bits
long DeviceOutputQueued(int fd);     // bytes the kernel still holds for sending
long DeviceRead(const DeviceLine& device, int fd, uint8_t& byte);
long DeviceWrite(const DeviceLine& device, int fd, const uint8_t* bytes, size_t length);
void DeviceClose(int fd);

// line_socket.cpp: sockets.
bool SocketUsable(int fd);  // a connected stream socket
long SocketRead(int fd, uint8_t& byte);
long SocketWrite(int fd, const uint8_t* bytes, size_t length);
void SocketHangUp(int fd);  // shut down and closed

// testing_line.cpp: scripted far ends.
bool ScriptedPump(Com& com);

}  // namespace platform::pc
