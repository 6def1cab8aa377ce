// Each operation is one loop over the text's characters: the wait for the
// transmitter, the local echo (not for SendPortOnly), the byte to the port;
// once the text is through, an output given up meanwhile ends the call.
#include "caller/caller_output.h"

#include <cstdint>

#include "caller/caller_state.h"
#include "caller/hang_up.h"
#include "caller/port_in_use.h"
#include "caller/transmit_wait.h"
#include "platform/program_exit.h"
#include "serial/serial.h"
#include "util/keyboard.h"
#include "util/local_screen.h"
#include "util/strings.h"

SharedText ConsoleFile;
bool OutputInterrupted = false;

namespace {

constexpr std::string_view kResetAttributes = "\x1b[0m";

// One character through ConsoleFile, written out at once.
void EchoLocally(char c) {
  if (ConsoleFile.mode != TextMode::kOutput) return;
  WriteText(ConsoleFile, std::string_view(&c, 1));
  DrainSharedText(ConsoleFile);
}

bool CallerWantsToStop(uint16_t port) {
  return (port != 0 && PortRxReady(port)) || KeyPressed();
}

std::string_view Cut(std::string_view text) { return text.substr(0, kMaxText); }

// At the end of each output operation: once the output is given up, ends
// the call with HangUp (unless HangUp is already under way).
void EndCallIfOutputGivenUp() {
  if (CallerIo.outputGivenUp && !CallerIo.hangingUp) {
    platform::NoteEnding("the line took no output");
    HangUp();
  }
}

// One character on the standard screen output.
void EchoPlainly(char c) { ShowLocalText(std::string_view(&c, 1)); }

void SendWithEcho(std::string_view text, void (*echo)(char)) {
  OutputInterrupted = false;
  const uint16_t port = CallerPortInUse();
  for (const char c : Cut(text)) {
    if (port != 0) WaitForTransmitter(port, PacingLimit::kSixteenSeconds, CarrierMessage::kFull);
    echo(c);
    if (port != 0) SendToPort(port, static_cast<uint8_t>(c));
  }
  EndCallIfOutputGivenUp();
}

}  // namespace

void SendText(std::string_view text) { SendWithEcho(text, EchoLocally); }

void SendTextShownPlain(std::string_view text) { SendWithEcho(text, EchoPlainly); }

void SendPortOnly(std::string_view text) {
  const uint16_t port = CallerPortInUse();
  if (port == 0) {
    SendText(text);
    return;
  }
  OutputInterrupted = false;
  SendPacedToPort(port, Cut(text), CarrierMessage::kEmptyLine);
  EndCallIfOutputGivenUp();
}

void SendInterruptible(std::string_view text) {
  const uint16_t port = CallerPortInUse();
  for (const char c : Cut(text)) {
    if (port != 0) WaitForTransmitter(port, PacingLimit::kNone, CarrierMessage::kEmptyLine);
    if (CallerWantsToStop(port)) {
      SendText(kResetAttributes);
      OutputInterrupted = true;
      return;
    }
    EchoLocally(c);
    if (port != 0) SendToPortUntilTaken(port, static_cast<uint8_t>(c), CarrierMessage::kEmptyLine);
  }
  EndCallIfOutputGivenUp();
}

void Beep() { SendPortOnly("\a"); }
