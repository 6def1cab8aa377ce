// The board's telnet side before the door: options and the caller's name.
#include "board/telnet_login.h"

#include <poll.h>
#include <sys/socket.h>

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

bool SendBytes(int fd, std::initializer_list<uint8_t> bytes) {
  std::string text(bytes.begin(), bytes.end());
  return SendToCaller(fd, text);
}

// Answers the client's `verb` for `option` so that no request is left
// open and no answer starts a loop (an answer to an answer is never sent).
void Answer(int fd, TelnetState& state, uint8_t verb, uint8_t option) {
  if (verb == kDo) {
    bool offered = (option == kOptionEcho && state.echo) || (option == kOptionSga && state.boardSga);
    if (!offered) SendBytes(fd, {kIac, kWont, option});
  } else if (verb == kDont) {
    if (option == kOptionEcho && state.echo) {
      state.echo = false;
      SendBytes(fd, {kIac, kWont, option});
    } else if (option == kOptionSga && state.boardSga) {
      state.boardSga = false;
      SendBytes(fd, {kIac, kWont, option});
    }
  } else if (verb == kWill) {
    if (option == kOptionSga) {
      if (!state.clientSga) SendBytes(fd, {kIac, kDo, option});
      state.clientSga = true;
    } else {
      SendBytes(fd, {kIac, kDont, option});
    }
  } else if (verb == kWont && option == kOptionSga && state.clientSga) {
    state.clientSga = false;
    SendBytes(fd, {kIac, kDont, option});
  }
}

// One byte from the caller, waiting at most `idleSeconds`. False at the
// end of the connection or when the wait runs out.
bool ReadByte(int fd, int idleSeconds, uint8_t& byte) {
  while (true) {
    pollfd wait = {fd, POLLIN, 0};
    int ready = poll(&wait, 1, idleSeconds * 1000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    ssize_t got = recv(fd, &byte, 1, 0);
    if (got < 0 && errno == EINTR) continue;
    return got == 1;
  }
}

// After a CR: takes the LF or NUL that a telnet client sends with it, when
// it is there already or comes at once.
void TakeLineEndPartner(int fd) {
  pollfd wait = {fd, POLLIN, 0};
  if (poll(&wait, 1, 200) <= 0) return;
  uint8_t next = 0;
  if (recv(fd, &next, 1, MSG_PEEK) == 1 && (next == '\n' || next == 0)) recv(fd, &next, 1, 0);
}

}  // namespace

bool SendToCaller(int fd, const std::string& text) {
  std::size_t at = 0;
  while (at < text.size()) {
    ssize_t sent = send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    at += static_cast<std::size_t>(sent);
  }
  return true;
}

bool OfferTelnetOptions(int fd) {
  Agreed = TelnetState{};
  return SendBytes(fd, {kIac, kWill, kOptionEcho, kIac, kWill, kOptionSga});
}

bool ReadTelnetLine(int fd, const std::string& prompt, std::size_t maxLength, int idleSeconds,
                    std::string& line) {
  TelnetState& state = Agreed;
  line.clear();
  if (!SendToCaller(fd, prompt)) return false;
  Phase phase = Phase::kData;
  uint8_t verb = 0;
  uint8_t byte = 0;
  while (ReadByte(fd, idleSeconds, byte)) {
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
        Answer(fd, state, verb, byte);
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
      if (byte == '\r') TakeLineEndPartner(fd);
      if (state.echo) SendToCaller(fd, "\r\n");
      return true;
    } else if (byte == 8 || byte == 127) {
      if (!line.empty()) {
        line.pop_back();
        if (state.echo) SendToCaller(fd, "\b \b");
      }
    } else if (byte >= 32 && byte < 127 && line.size() < maxLength) {
      line += static_cast<char>(byte);
      if (state.echo) SendToCaller(fd, std::string(1, static_cast<char>(byte)));
    }
  }
  return false;
}

}  // namespace board
