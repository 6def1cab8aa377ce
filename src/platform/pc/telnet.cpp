// The telnet filter; see telnet.h for what it answers and consumes.
#include "platform/pc/telnet.h"

namespace platform::pc {

namespace {

constexpr uint8_t kOn = 1, kOff = 2;  // 0: not answered yet
constexpr uint8_t kCr = 13, kLf = 10, kNul = 0;

bool WeOffer(uint8_t option) {
  return option == kTelnetBinary || option == kTelnetEcho || option == kTelnetSga;
}

bool WeAccept(uint8_t option) { return option == kTelnetBinary || option == kTelnetSga; }

// Queues IAC `verb` `option` and notes the option's new side, unless the
// side is that already or there is no room for the answer.
void Answer(TelnetFilter& filter, uint8_t& side, uint8_t wanted, uint8_t verb, uint8_t option) {
  if (side == wanted) return;
  if (filter.answerLength + 3 > filter.answers.size()) return;
  filter.answers[filter.answerLength++] = kTelnetIac;
  filter.answers[filter.answerLength++] = verb;
  filter.answers[filter.answerLength++] = option;
  side = wanted;
}

void Negotiate(TelnetFilter& filter, uint8_t verb, uint8_t option) {
  uint8_t& ours = filter.ours[option];
  uint8_t& theirs = filter.theirs[option];
  switch (verb) {
    case kTelnetDo:
      if (WeOffer(option)) {
        Answer(filter, ours, kOn, kTelnetWill, option);
      } else {
        Answer(filter, ours, kOff, kTelnetWont, option);
      }
      return;
    case kTelnetDont:
      Answer(filter, ours, kOff, kTelnetWont, option);
      return;
    case kTelnetWill:
      if (WeAccept(option)) {
        Answer(filter, theirs, kOn, kTelnetDo, option);
      } else {
        Answer(filter, theirs, kOff, kTelnetDont, option);
      }
      return;
    default:  // WONT
      Answer(filter, theirs, kOff, kTelnetDont, option);
      return;
  }
}

bool IsVerb(uint8_t byte) { return byte >= kTelnetWill && byte <= kTelnetDont; }

// The byte after an IAC, in data or inside a subnegotiation.
bool TakeCommand(TelnetFilter& filter, uint8_t byte, uint8_t& data) {
  filter.state = TelnetFilter::State::kData;
  if (byte == kTelnetIac) {
    filter.afterCr = false;
    data = kTelnetIac;
    return true;
  }
  if (IsVerb(byte)) {
    filter.verb = byte;
    filter.state = TelnetFilter::State::kOption;
  } else if (byte == kTelnetSb) {
    filter.state = TelnetFilter::State::kSub;
  }
  return false;  // SE, NOP, AYT and the rest are consumed
}

}  // namespace

bool TelnetReceive(TelnetFilter& filter, uint8_t byte, uint8_t& data) {
  using State = TelnetFilter::State;
  switch (filter.state) {
    case State::kData:
      if (byte == kTelnetIac) {
        filter.state = State::kCommand;
        return false;
      }
      if (filter.afterCr && (byte == kNul || byte == kLf)) {
        filter.afterCr = false;
        return false;
      }
      filter.afterCr = byte == kCr;
      data = byte;
      return true;
    case State::kCommand:
      return TakeCommand(filter, byte, data);
    case State::kOption:
      filter.state = State::kData;
      Negotiate(filter, filter.verb, byte);
      return false;
    case State::kSub:
      if (byte == kTelnetIac) filter.state = State::kSubCommand;
      return false;
    case State::kSubCommand:
      if (byte == kTelnetSe) {
        filter.state = State::kData;
      } else if (byte == kTelnetIac) {
        filter.state = State::kSub;  // a 255 inside the subnegotiation
      } else {
        // A command without the SE: the subnegotiation ends here.
        return TakeCommand(filter, byte, data);
      }
      return false;
  }
  return false;
}

size_t TelnetEncode(uint8_t data, uint8_t out[2]) {
  out[0] = data;
  if (data != kTelnetIac) return 1;
  out[1] = kTelnetIac;
  return 2;
}

}  // namespace platform::pc
