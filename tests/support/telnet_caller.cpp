// The caller's end of a telnet connection; see telnet_caller.h.
#include "support/telnet_caller.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

namespace {

constexpr uint8_t kIac = 255, kSb = 250, kSe = 240, kWill = 251;
// Kept as an int in the caller's state field, whose default 0 has to be kData.
enum State { kData, kCommand, kOption, kSub, kSubIac };

double SecondsNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Takes in what the board sent, waiting up to `seconds` for it.
void Receive(TelnetCaller& caller, double seconds) {
  pollfd wait = {caller.fd, POLLIN, 0};
  // The added millisecond keeps a short remainder from becoming a zero timeout: 0.0004 seconds
  // would truncate to 0 and make the callers' loops spin.
  if (poll(&wait, 1, static_cast<int>(seconds * 1000) + 1) <= 0) return;
  char buffer[4096];
  const ssize_t n = recv(caller.fd, buffer, sizeof buffer, 0);
  // A receive error counts as the end just as an orderly close (0) does, so the waiting loops
  // stop.
  if (n <= 0) {
    caller.ended = true;
  } else {
    TakeTelnetData(caller, buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

// A filter that moves one state per byte. The state lives in the caller, so a command split
// between two receives is still removed. For 255 251 1 65 it goes to kCommand, to kOption, drops
// the 1 and keeps only the letter A.
void TakeTelnetData(TelnetCaller& caller, const char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const uint8_t byte = static_cast<uint8_t>(bytes[i]);
    switch (caller.state) {
      case kData:
        if (byte == kIac) {
          caller.state = kCommand;
        } else {
          caller.seen += static_cast<char>(byte);
        }
        break;
      case kCommand:
        if (byte == kIac) {
          caller.seen += static_cast<char>(byte);
          caller.state = kData;
        } else {
          // Bytes 251 to 254 are followed by an option byte, which kOption swallows. Lower ones
          // other than SB, such as 241, are complete here.
          caller.state = byte == kSb ? kSub : byte >= kWill ? kOption : kData;
        }
        break;
      case kOption:
        caller.state = kData;
        break;
      case kSub:
        if (byte == kIac) caller.state = kSubIac;
        break;
      default:
        // Only SE after IAC ends the subnegotiation. A doubled 255 inside it returns to kSub and
        // is dropped with the rest.
        caller.state = byte == kSe ? kData : kSub;
        break;
    }
  }
}

bool ConnectCaller(TelnetCaller& caller, int port) {
  // The socket is stored before the connect, so CloseCaller also closes it after a failed attempt.
  caller.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return caller.fd >= 0 && connect(caller.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

void CloseCaller(TelnetCaller& caller) {
  if (caller.fd >= 0) close(caller.fd);
  caller.fd = -1;
}

void TypeAsCaller(TelnetCaller& caller, std::string_view keys) {
  while (!keys.empty()) {
    // MSG_NOSIGNAL turns a closed connection into an error return, where SIGPIPE would end the
    // test process. A send may take only part of the keys, hence the loop.
    const ssize_t n = send(caller.fd, keys.data(), keys.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    keys.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool ReadUntil(TelnetCaller& caller, std::string_view text, std::string& part, double seconds) {
  const double deadline = SecondsNow() + seconds;
  std::size_t found;
  // Each search starts again at taken, so a text that arrives in two pieces is found.
  while ((found = caller.seen.find(text, caller.taken)) == std::string::npos) {
    const double left = deadline - SecondsNow();
    if (caller.ended || left <= 0) {
      // The field taken stays where it was, so a later ReadUntil sees these bytes again.
      part = caller.seen.substr(caller.taken);
      return false;
    }
    Receive(caller, left);
  }
  // With taken 10 and a text of 3 bytes found at 14, part gets the 7 bytes from 10 to 16 and taken
  // becomes 17.
  part = caller.seen.substr(caller.taken, found + text.size() - caller.taken);
  caller.taken = found + text.size();
  return true;
}

bool WaitForEnd(TelnetCaller& caller, double seconds) {
  const double deadline = SecondsNow() + seconds;
  // Data that arrives during the wait still goes into seen, where a later ReadUntil can find it.
  for (double left = seconds; !caller.ended && left > 0; left = deadline - SecondsNow()) Receive(caller, left);
  return caller.ended;
}
