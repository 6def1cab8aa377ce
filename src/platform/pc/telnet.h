// The telnet filter of a line with the ",telnet" suffix: what the client
// sends is taken one byte at a time, so a command cut between two reads
// carries on in the next.
//
// The board has negotiated the session already, so the filter never
// starts a negotiation; it answers what the client asks: DO BINARY, ECHO
// and SGA get WILL, DO of any other option WONT; WILL BINARY and SGA get
// DO, WILL of any other option DONT; DONT gets WONT and WONT gets DONT. A
// request that would leave an option as the filter last answered it gets
// no answer, so two ends never echo each other's answers for ever. Other
// commands (NOP, AYT, BRK ...) and subnegotiations (SB .. SE, however long)
// are consumed. IAC IAC is the data byte 255; CR NUL and CR LF read as CR.
//
// Going to the client, a data byte 255 is sent doubled.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform::pc {

constexpr uint8_t kTelnetIac = 255, kTelnetDont = 254, kTelnetDo = 253, kTelnetWont = 252,
                  kTelnetWill = 251, kTelnetSb = 250, kTelnetSe = 240;
constexpr uint8_t kTelnetBinary = 0, kTelnetEcho = 1, kTelnetSga = 3;

// Answers wait here until the line has sent them; when the room is full
// (a client that floods requests and never reads), further answers are
// dropped and their option left as it was, so a repeated request is
// answered later.
constexpr size_t kTelnetAnswerRoom = 96;

struct TelnetFilter {
  enum class State : uint8_t { kData, kCommand, kOption, kSub, kSubCommand };
  State state = State::kData;
  uint8_t verb = 0;         // WILL, WONT, DO or DONT waiting for its option
  bool afterCr = false;     // the last data byte was CR
  std::array<uint8_t, 256> ours{};    // our side of each option: 0 not answered, 1 on, 2 off
  std::array<uint8_t, 256> theirs{};  // the client's side, the same way
  std::array<uint8_t, kTelnetAnswerRoom> answers{};
  size_t answerLength = 0;
};

// Takes one byte from the client; true when it gives the data byte `data`.
bool TelnetReceive(TelnetFilter& filter, uint8_t byte, uint8_t& data);

// Encodes one data byte for the client into `out`; gives the length (1 or 2).
size_t TelnetEncode(uint8_t data, uint8_t out[2]);

}  // namespace platform::pc
