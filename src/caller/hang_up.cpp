// HangUp sends the modem's commands with transmit_wait's paced port send,
// not with SendPortOnly: the caller output sits above this file, as it
// calls HangUp to end a call whose output was given up.
#include "caller/hang_up.h"

#include <cstdint>
#include <string_view>

#include "caller/caller_state.h"
#include "caller/port_in_use.h"
#include "caller/transmit_wait.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/program_exit.h"
#include "serial/serial.h"
#include "util/keyboard.h"

namespace {

constexpr uint32_t kSettleMs = 3000;
constexpr uint32_t kModemPauseMs = 1500;
constexpr std::string_view kCommandMode = "\x01\x01\x01";
constexpr std::string_view kHangUpCommand = "ATH\r";

}  // namespace

void HangUp() {
  const uint16_t port = CallerPortInUse();
  if (port == 0) platform::EndProgram(0);
  CallerIo.hangingUp = true;
  platform::DelayMs(kSettleMs);
  FlushInput();
  SendPacedToPort(port, kCommandMode, CarrierMessage::kEmptyLine);
  platform::DelayMs(kModemPauseMs);
  FlushInput();
  SendPacedToPort(port, kHangUpCommand, CarrierMessage::kEmptyLine);
  platform::DelayMs(kModemPauseMs);
  FlushInput();
  ClosePort(port);
  platform::EndProgram(0);
}

void FlushInput() {
  // As DOS's flush-then-read: the buffer emptied, then one more key, if one
  // came meanwhile, read and dropped.
  FlushKeys();
  if (platform::KeyWaiting()) platform::ReadKey();
  const uint16_t port = CallerPortInUse();
  if (port != 0) PortFlushRx(port);
}
