// A line on a host descriptor, a socket's or a tty's: what the socket and
// device backends share. Its record keeps the descriptor, the send half
// (stream_send.cpp: the bytes the far end has not taken yet, the batches),
// the receive half (stream_receive.cpp: one byte per read as the UART
// takes it, the read-ahead while the line is held), the telnet filter
// between them (stream_telnet.cpp) and what the idle wait watches
// (stream_wait.cpp).
//
// Sending on a line that paces itself (a tty with modem lines): THR moves
// on to the shift register only once the far end has taken everything
// before it and the kernel holds at most one byte, so a real line keeps the
// character pacing. Sending on a line without modem lines (a socket, a
// pty) is not paced: each byte goes into a batch of kOutBatch at once, and
// the batch is written when it fills (after a read of what the far end
// sent, for its XOFF) or when the program waits.
//
// A line without modem lines reads CTS, DSR and DCD high until the far end
// has closed and its bytes are read. With DTR or RTS lowered and OUT2 on
// (flow control) the far end cannot be told to stop, so its bytes are read
// ahead, up to kMostReadAhead, and kept for the UART until the line rises;
// an XON or XOFF among them reaches the UART at once, as a receiver that
// keeps receiving would pass it on to the driver. Beyond the bound the line
// is left unread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/pc/line.h"
#include "platform/pc/receive_pace.h"
#include "platform/pc/telnet.h"

namespace platform::pc {

// The read-ahead's bound: bytes a line held for flow control takes in
// from the host, beyond what the UART takes, to find the far end's XON
// and XOFF behind them.
constexpr size_t kMostReadAhead = 64 * 1024;

// A line without pacing (a socket, a pty) gathers what the transmitter
// sends and writes it once this many bytes are in, or before the program
// waits, so the far end's XOFF finds at most this many (and the bytes in
// THR and the shift register) on their way after it.
constexpr size_t kOutBatch = 60;

// What a stream line asks of the descriptor it runs on (line_socket.cpp,
// line_device.cpp). The reads and writes give kIoWouldBlock, kIoEnded
// (line_io.h) or the bytes moved.
struct StreamHost {
  long (*read)(Com& com, uint8_t* bytes, size_t length);
  long (*write)(Com& com, const uint8_t* bytes, size_t length);
  // The far end has hung up (end of its stream, or the descriptor's
  // hang-up), whatever it sent before is still to be read.
  bool (*hungUp)(Com& com);
  // A line that paces itself (a tty with modem lines); nullptr elsewhere:
  // the bytes the kernel still holds for the far end, and the look at the
  // modem inputs before THR's byte moves on to the shift register (true
  // when the byte waits for a change to be served first).
  long (*queued)(Com& com);
  bool (*holdsThr)(Com& com);
};

// The send half: what is on its way to the far end.
struct StreamOut {
  std::array<uint8_t, 128> bytes{};  // for the far end, not taken yet
  size_t start = 0;
  size_t length = 0;
  bool batching = false;     // unpaced (no modem lines): sent bytes gather into batches
  bool writeFailed = false;  // the far end takes no more bytes; what is sent is dropped
  bool writeBlocked = false; // the last write found no room: none again until the wait sees it ready
};

// The receive half: what came from the far end and is not the UART's yet.
struct StreamIn {
  bool readyHint = false;          // the idle wait saw the descriptor ready
  bool lookedBeforeBatch = false;  // read before the last batch: the clock's read waits a turn
  uint64_t quietUntilUs = 0;       // the last read found nothing: no read before this host time
  // Data read ahead while the line is held for flow control (after the
  // telnet filter), oldest first; the UART takes these before the host's.
  std::deque<uint8_t> ahead;
  std::deque<uint8_t> aheadControl;  // XON and XOFF found in what was read ahead, for the UART first
  // On a line without modem lines, what reaches the UART keeps the pace of
  // its speed (receive_pace.h) until the far end hangs up; then the rest
  // of what it sent comes as fast as the UART takes it.
  bool paced = false;
  bool paceLifted = false;
  ReceivePace pace;
  uint64_t lastNowUs = 0;        // the monotonic clock as the pace last read it
  uint64_t heldBackUntilUs = 0;  // the last turn held the next byte back until then (0: it did not)
  uint64_t wakeAskedMs = 0;      // the idle wait has been asked to wake then
  bool reported = false;         // the idle wait reported the descriptor since the last turn
};

struct StreamLine {
  const StreamHost* host = nullptr;
  int fd = -1;
  bool open = false;        // the descriptor is open and not hung up
  bool farEndGone = false;  // the far end closed, and every byte it sent has been read
  // The line carries modem lines (a tty that reports them): it paces the
  // bytes itself, and flow control reaches the far end.
  bool modemLines = false;
  bool telnet = false;      // the ",telnet" suffix
  TelnetFilter telnetFilter;
  StreamOut out;
  StreamIn in;
};

// stream_line.cpp: the steps the backends run.
//
// Once the descriptor is open: the line is open, a line without modem
// lines reads CTS, DSR and DCD high.
void StreamStart(Com& com, StreamLine& stream);
// Sends and receives; true when THR's byte waits for the modem-status
// interrupt to be served. A line hung up takes what is sent to nowhere.
bool StreamPump(Com& com, StreamLine& stream);
// Hands a batching line's gathered bytes to the host; true when there
// were any.
bool StreamFlush(Com& com, StreamLine& stream);
// After the backend has closed the descriptor of a hang-up: the line is
// down, its modem inputs low.
void StreamHungUp(Com& com, StreamLine& stream);
LineQuiet StreamQuietUntil(const Com& com, const StreamLine& stream);
uint8_t StreamModemInputs(const StreamLine& stream);  // CTS, DSR and DCD of a line without modem lines

// stream_send.cpp: the send half.
bool StreamTransmit(Com& com, StreamLine& stream);  // true: THR's byte waits for a modem change to be served
void StreamWriteOut(Com& com, StreamLine& stream);  // writes what is gathered, as far as the host takes it
bool StreamDrained(Com& com, const StreamLine& stream);
void StreamAppend(StreamOut& out, const uint8_t* bytes, size_t length);

// stream_receive.cpp: the receive half.
void StreamReceive(Com& com, StreamLine& stream);
// What the far end sent since the last look, read before a batch goes out
// so that its XOFF stops the driver before another batch follows.
void StreamReadBeforeBatch(Com& com, StreamLine& stream);

// Programmed, the receive interrupt on, the far end there.
inline bool StreamReceiving(const Com& com, const StreamLine& stream) {
  return stream.open && !stream.farEndGone && com.line.programmed && (com.uart.ier & kIerReceived);
}

// DTR or RTS lowered with OUT2 on: flow control.
inline bool FlowLowered(uint8_t mcr) { return (mcr & kMcrOut2) && (!(mcr & kMcrDtr) || !(mcr & kMcrRts)); }

// Receiving, RBR empty, and not held for flow control on a line without
// modem lines.
inline bool StreamWantsByte(const Com& com, const StreamLine& stream) {
  if (!StreamReceiving(com, stream) || UartReceiverFull(com.uart)) return false;
  return stream.modemLines || !FlowLowered(com.uart.mcr);
}

inline size_t StreamHeldBytes(const StreamIn& in) { return in.ahead.size() + in.aheadControl.size(); }

// Held for flow control on a line without modem lines, with room to read
// ahead.
inline bool StreamReadsAhead(const Com& com, const StreamLine& stream) {
  if (!StreamReceiving(com, stream) || stream.modemLines || !FlowLowered(com.uart.mcr)) return false;
  return StreamHeldBytes(stream.in) < kMostReadAhead;
}

// stream_telnet.cpp: the telnet filter between the two halves.
// Passes one raw byte through the filter (when the line speaks telnet);
// true when it is data. Its answers go out at once.
bool StreamDecode(Com& com, StreamLine& stream, uint8_t raw, uint8_t& data);
// Moves the filter's waiting answers into the send half, whole ones, as
// far as they fit.
void StreamTakeAnswers(StreamLine& stream);

// stream_wait.cpp: what the idle wait watches, and the host's report.
LineWatch StreamWatch(const Com& com, const StreamLine& stream);
void StreamReady(StreamLine& stream);

}  // namespace platform::pc
