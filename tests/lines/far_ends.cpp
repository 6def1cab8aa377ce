// The far ends of far_ends.h.
#include "far_ends.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/testing.h"
#include "platform/testing_line.h"
#include "support/real_line.h"

namespace lines {

namespace {

using platform::testing::SetEnv;

// CTS is 0x10 and DSR 0x20 in the modem status register, so together they make 0x30; DCD adds
// 0x80, which gives 0xB0 below.
constexpr uint8_t kCtsDsr = 0x30;
constexpr uint8_t kCtsDsrDcd = 0xB0;

// Sends all of `bytes` in as many writes as the line takes, dropping from the view what each write
// accepted. A failed write, such as one on a full non-blocking descriptor, is tried again until
// five seconds have passed; what is left then becomes a test failure, but the caller carries on.
void WriteWhole(int fd, std::string_view bytes) {
  const line_test::Deadline deadline = line_test::SecondsFromNow(5);
  while (!bytes.empty() && !line_test::Passed(deadline)) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else {
      line_test::Breathe();
    }
  }
  if (!bytes.empty()) ADD_FAILURE() << "the far end could not send " << bytes.size() << " bytes";
}

// Reads until a read gives nothing. It needs a non-blocking descriptor, or the last read would
// hang. The end of the line and a merely empty one both end the loop, so the hang-up checks read
// once more to tell them apart.
std::string ReadWaiting(int fd) {
  std::string bytes;
  if (fd < 0) return bytes;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
  return bytes;
}

void Send(FarEnd& far, std::string_view bytes) { WriteWhole(far.fd, bytes); }
std::string Take(FarEnd& far) { return ReadWaiting(far.fd); }

void CloseFar(FarEnd& far) {
  if (far.fd >= 0) close(far.fd);
  // With -1 here, an unplug that follows a hang-up does not close the same number twice.
  far.fd = -1;
}

// The descriptor the door was handed, unless its hang-up has closed it.
void CloseHanded(FarEnd& far) {
  // Once a hang-up has been counted, the number may already belong to another descriptor, and
  // closing it here would take that one away.
  if (far.doorFd >= 0 && platform::testing::LineHangUps(1) == 0) close(far.doorFd);
  far.doorFd = -1;
}

bool DescriptorClosed(int fd) { return fcntl(fd, F_GETFD) == -1; }

// The scripted far end.
void PlugInScripted(FarEnd&) { platform::testing::AttachScriptedLine(1); }
void SendScripted(FarEnd&, std::string_view bytes) { platform::testing::LineSend(1, bytes); }
std::string TakeScripted(FarEnd&) { return platform::testing::LineTake(1); }
void HangUpScripted(FarEnd&) { platform::testing::LineCloseFarEnd(1); }
bool ScriptedSawHangUp(FarEnd&) { return platform::testing::LineHangUps(1) > 0 && !platform::testing::LineDtr(1); }
void UnplugScripted(FarEnd&) {}

// A socket: the door has one end, the far end the other.
void PlugInSocket(FarEnd& far) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  far.doorFd = ends[0];
  far.fd = ends[1];
  // The flag belongs to this end alone; the door's end stays blocking.
  fcntl(far.fd, F_SETFL, O_NONBLOCK);
  SetEnv("VORTAN_COM1", "fd:" + std::to_string(far.doorFd));
}

// The far end's read comes to the end of the connection, and the door's
// descriptor is closed.
bool SocketSawHangUp(FarEnd& far) {
  char byte = 0;
  // Bytes still queued would hide the end of the connection, so they are read away first. After
  // that 0 means the door's end is gone, while an open, idle socket gives -1.
  ReadWaiting(far.fd);
  return read(far.fd, &byte, 1) == 0 && DescriptorClosed(far.doorFd);
}

void UnplugSocket(FarEnd& far) {
  CloseFar(far);
  CloseHanded(far);
}

// A pty: the far end is the master.
void OpenMaster(FarEnd& far) {
  far.fd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(far.fd, 0);
  // The slave can be opened only after the master has been granted and unlocked.
  ASSERT_EQ(grantpt(far.fd), 0);
  ASSERT_EQ(unlockpt(far.fd), 0);
  far.slave = ptsname(far.fd);
}

void PlugInPty(FarEnd& far) {
  OpenMaster(far);
  SetEnv("VORTAN_COM1", far.slave);
}

// As a board hands a pty over: the slave opened blocking and raw.
void PlugInBlockingPty(FarEnd& far) {
  OpenMaster(far);
  far.doorFd = open(far.slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(far.doorFd, 0);
  // Raw mode is set before the door gets the descriptor; otherwise the terminal layer could echo
  // the far end's bytes or translate line ends and control characters.
  struct termios raw {};
  tcgetattr(far.doorFd, &raw);
  cfmakeraw(&raw);
  tcsetattr(far.doorFd, TCSANOW, &raw);
  SetEnv("VORTAN_COM1", "fd:" + std::to_string(far.doorFd));
}

// No slave is open any more: the master's read fails with EIO.
bool PtySawHangUp(FarEnd& far) {
  ReadWaiting(far.fd);
  char byte = 0;
  // Clearing errno keeps an older EIO from counting. A slave that is open with nothing to read
  // gives EAGAIN instead.
  errno = 0;
  return read(far.fd, &byte, 1) == -1 && errno == EIO;
}

bool BlockingPtySawHangUp(FarEnd& far) { return PtySawHangUp(far) && DescriptorClosed(far.doorFd); }

void UnplugPty(FarEnd& far) {
  CloseFar(far);
  CloseHanded(far);
}

// The modem-line test line: the far end is the master, the modem's lines
// are the shim's.
void PlugInModemLine(FarEnd& far) {
  ASSERT_TRUE(modem_line::ShimActive());
  far.modem = modem_line::OpenModemLine();
  ASSERT_GE(far.modem.master, 0);
  ASSERT_NE(far.modem.slot, nullptr);
  // The same descriptor as the modem's master, so Send and Take work on it unchanged. Unplugging
  // leaves it to CloseModemLine and just forgets the number here.
  far.fd = far.modem.master;
  far.slave = far.modem.slave;
  SetEnv("VORTAN_COM1", far.slave);
}

// Drops carrier and leaves the master open, so the far end can still be read afterwards.
void HangUpModemLine(FarEnd& far) { modem_line::SetInput(far.modem, TIOCM_CAR, false); }
// DTR fell after the door had raised it.
bool ModemLineSawHangUp(FarEnd& far) {
  const std::vector<modem_line::OutputChange> changes = modem_line::OutputChanges(far.modem);
  const bool raised = std::any_of(changes.begin(), changes.end(),
                                  [](const modem_line::OutputChange& change) { return change.outputs & TIOCM_DTR; });
  // `raised` is tested first because it is false for an empty list, where back() would be
  // undefined. Changes of DTR on, then off give true; DTR on alone gives false.
  return raised && !(changes.back().outputs & TIOCM_DTR);
}

void UnplugModemLine(FarEnd& far) {
  modem_line::CloseModemLine(far.modem);
  far.fd = -1;
}

}  // namespace

const FarEndKind kScriptedFarEnd = {
    "scripted", kKeepsLastBytes | kBoundsOutputAfterXoff, kCtsDsr, kCtsDsrDcd, &PlugInScripted, &SendScripted, &TakeScripted,
    &HangUpScripted, &ScriptedSawHangUp, &UnplugScripted};
// Both line values are 0x00, as a socket has no modem lines to show.
const FarEndKind kSocketFarEnd = {
    "socket", kReadsAhead | kPacedReceive | kKeepsLastBytes | kDescriptor | kFewBytesInFlight | kBoundsOutputAfterXoff,
    0x00, 0x00, &PlugInSocket, &Send, &Take,
    &CloseFar, &SocketSawHangUp, &UnplugSocket};
const FarEndKind kPtyFarEnd = {
    "pty", kReadsAhead | kPacedReceive | kDeviceSpeed | kDescriptor | kBoundsOutputAfterXoff, 0x00, 0x00, &PlugInPty, &Send, &Take,
    &CloseFar, &PtySawHangUp, &UnplugPty};
const FarEndKind kBlockingPtyFarEnd = {
    "blocking_pty", kReadsAhead | kPacedReceive | kDeviceSpeed | kDescriptor | kBoundsOutputAfterXoff, 0x00, 0x00, &PlugInBlockingPty,
    &Send, &Take, &CloseFar, &BlockingPtySawHangUp, &UnplugPty};
const FarEndKind kModemLineFarEnd = {
    "modem_line", kModemLines | kDeviceSpeed | kDescriptor, kCtsDsr, kCtsDsrDcd, &PlugInModemLine, &Send, &Take,
    &HangUpModemLine, &ModemLineSawHangUp, &UnplugModemLine};

int UnreadByTheDoor(const FarEnd& far) {
  if (far.doorFd >= 0) return line_test::Unread(far.doorFd);
  // A pty handed over by path leaves no descriptor here, so the slave is opened a second time for
  // the count: input waits in the terminal, not in one descriptor. -1 means it could not be
  // opened.
  const int fd = open(far.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  const int unread = line_test::Unread(fd);
  close(fd);
  return unread;
}

// Each take removes what it returns, so the pieces are joined. With `count` 10 and takes of 4 and
// 8 bytes the result has 12; after five seconds it may be shorter than `count`, which the caller
// must check.
std::string TakeAtLeast(FarEnd& far, size_t count) {
  std::string got = far.kind->take(far);
  const line_test::Deadline deadline = line_test::SecondsFromNow(5);
  while (got.size() < count && !line_test::Passed(deadline)) {
    line_test::Breathe();
    got += far.kind->take(far);
  }
  return got;
}

}  // namespace lines
