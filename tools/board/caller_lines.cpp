/*
 * Makes the two ends of a caller's line, as a raw pty or as a connected Unix socket pair, and
 * leaves closing both descriptors to whoever asked for them. When a pty step fails, the message is
 * built from errno before the cleanup close can change it.
 */
#include "board/caller_lines.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace board {

bool OpenPtyPair(int& callerEnd, int& doorEnd, std::string& error) {
  callerEnd = posix_openpt(O_RDWR | O_NOCTTY);
  if (callerEnd < 0 || grantpt(callerEnd) != 0 || unlockpt(callerEnd) != 0) {
    error = std::string("cannot make a pty: ") + std::strerror(errno);
    if (callerEnd >= 0) close(callerEnd);
    return false;
  }
  // The open flags above do not ask for close-on-exec, so the master gets it here.
  fcntl(callerEnd, F_SETFD, FD_CLOEXEC);
  const char* name = ptsname(callerEnd);
  doorEnd = name == nullptr ? -1 : open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (doorEnd < 0) {
    error = std::string("cannot open the pty's slave: ") + std::strerror(errno);
    close(callerEnd);
    return false;
  }
  termios settings {};
  // cfmakeraw alters only some of the settings, so the present ones are read first and the rest
  // kept.
  if (tcgetattr(doorEnd, &settings) == 0) {
    cfmakeraw(&settings);
    tcsetattr(doorEnd, TCSANOW, &settings);
  }
  return true;
}

bool OpenSocketPair(int& callerEnd, int& doorEnd, std::string& error) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    error = std::string("cannot make a socket pair: ") + std::strerror(errno);
    return false;
  }
  callerEnd = pair[0];
  doorEnd = pair[1];
  return true;
}

}  // namespace board
