// The board's telnet side before the door: options and the caller's name.
#include "board/telnet_login.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace board {

namespace {

constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                  kSe = 240;
constexpr uint8_t kOptionEcho = 1, kOptionSga = 3;

// What the board has agreed on this connection.
struct TelnetState {
  bool echo = true;        // the board echoes (offered with WILL ECHO)
  bool boardSga = true;    // offered with WILL SGA
  bool clientSga = false;  // the client's own SGA, accepted when it offers
};

// This connection's agreement; each connection has a process of its own.
TelnetState Agreed;

enum class Phase { kData, kCommand, kOption, kSub, kSubIac };

// The milliseconds left until `deadline`, 0 once it has come.
int MsLeft(Deadline deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 0, 1000 * 3600));
}

// Why a send or a read came to nothing: the deadline, or the connection.
LineRead Failure(Deadline deadline) { return MsLeft(deadline) == 0 ? LineRead::kTimedOut : LineRead::kEnded; }

bool SendBytes(int fd, std::initializer_list<uint8_t> bytes, Deadline deadline) {
  std::string text(bytes.begin(), bytes.end());
  return SendToCaller(fd, text, deadline);
}

// Answers the client's `verb` for `option` so that no request is left
// open and no answer starts a loop (an answer to an answer is never sent).
void Answer(int fd, TelnetState& state, uint8_t verb, uint8_t option, Deadline deadline) {
  if (verb == kDo) {
    bool offered = (option == kOptionEcho && state.echo) || (option == kOptionSga && state.boardSga);
    if (!offered) SendBytes(fd, {kIac, kWont, option}, deadline);
  } else if (verb == kDont) {
    if (option == kOptionEcho && state.echo) {
      state.echo = false;
      SendBytes(fd, {kIac, kWont, option}, deadline);
    } else if (option == kOptionSga && state.boardSga) {
      state.boardSga = false;
      SendBytes(fd, {kIac, kWont, option}, deadline);
    }
  } else if (verb == kWill) {
    if (option == kOptionSga) {
      if (!state.clientSga) SendBytes(fd, {kIac, kDo, option}, deadline);
      state.clientSga = true;
    } else {
      SendBytes(fd, {kIac, kDont, option}, deadline);
    }
  } else if (verb == kWont && option == kOptionSga && state.clientSga) {
    state.clientSga = false;
    SendBytes(fd, {kIac, kDont, option}, deadline);
  }
}

// One byte from the caller, waiting no later than `deadline`.
LineRead ReadByte(int fd, Deadline deadline, uint8_t& byte) {
  while (true) {
    pollfd wait = {fd, POLLIN, 0};
    int ready = poll(&wait, 1, MsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return LineRead::kEnded;
    if (ready == 0) return LineRead::kTimedOut;
    ssize_t got = recv(fd, &byte, 1, MSG_DONTWAIT);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return got == 1 ? LineRead::kLine : LineRead::kEnded;
  }
}

// After a CR: takes the LF or NUL that a telnet client sends with it, when
// it is there already or comes at once.
void TakeLineEndPartner(int fd, Deadline deadline) {
  pollfd wait = {fd, POLLIN, 0};
  if (poll(&wait, 1, std::min(200, MsLeft(deadline))) <= 0) return;
  uint8_t next = 0;
  if (recv(fd, &next, 1, MSG_PEEK | MSG_DONTWAIT) == 1 && (next == '\n' || next == 0)) {
    recv(fd, &next, 1, MSG_DONTWAIT);
  }
}

}  // namespace

bool SendToCaller(int fd, const std::string& text, Deadline deadline) {
  std::size_t at = 0;
  while (at < text.size()) {
    ssize_t sent = send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && errno == EAGAIN) {
      // The caller has not read what came before: wait for room, not past
      // the deadline.
      pollfd wait = {fd, POLLOUT, 0};
      const int ready = poll(&wait, 1, MsLeft(deadline));
      if (ready == 0) return false;
      if (ready < 0 && errno != EINTR) return false;
      continue;
    }
    if (sent <= 0) return false;
    at += static_cast<std::size_t>(sent);
  }
  return true;
}

bool OfferTelnetOptions(int fd, Deadline deadline) {
  Agreed = TelnetState{};
  return SendBytes(fd, {kIac, kWill, kOptionEcho, kIac, kWill, kOptionSga}, deadline);
}

LineRead ReadTelnetLine(int fd, const std::string& prompt, std::size_t maxLength,
                        Deadline deadline, std::string& line) {
  TelnetState& state = Agreed;
  line.clear();
  if (!SendToCaller(fd, prompt, deadline)) return Failure(deadline);
  Phase phase = Phase::kData;
  uint8_t verb = 0;
  uint8_t byte = 0;
  LineRead read;
  while ((read = ReadByte(fd, deadline, byte)) == LineRead::kLine) {
    switch (phase) {
      case Phase::kCommand:
        if (byte == kWill || byte == kWont || byte == kDo || byte == kDont) {
          verb = byte;
          phase = Phase::kOption;
        } else {
          phase = byte == kSb ? Phase::kSub : Phase::kData;
        }
        continue;
      case Phase::kOption:
        Answer(fd, state, verb, byte, deadline);
        phase = Phase::kData;
        continue;
      case Phase::kSub:
        if (byte == kIac) phase = Phase::kSubIac;
        continue;
      case Phase::kSubIac:
        phase = byte == kSe ? Phase::kData : Phase::kSub;
        continue;
      case Phase::kData:
        break;
    }
    if (byte == kIac) {
      phase = Phase::kCommand;
    } else if (byte == '\r' || byte == '\n') {
      if (byte == '\r') TakeLineEndPartner(fd, deadline);
      if (state.echo && !SendToCaller(fd, "\r\n", deadline)) return Failure(deadline);
      return LineRead::kLine;
    } else if (byte == 8 || byte == 127) {
      if (!line.empty()) {
        line.pop_back();
        if (state.echo && !SendToCaller(fd, "\b \b", deadline)) break;
      }
    } else if (byte >= 32 && byte < 127 && line.size() < maxLength) {
      line += static_cast<char>(byte);
      if (state.echo && !SendToCaller(fd, std::string(1, static_cast<char>(byte)), deadline)) break;
    }
  }
  return read == LineRead::kLine ? Failure(deadline) : read;
}

}  // namespace board
