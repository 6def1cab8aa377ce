// The test platform's scripted lines and the simulated PC's checks
// (testing_line.h), over the scripted backend (line_scripted.h).
#include "platform/testing_line.h"

#include <string>

#include "platform/clock.h"
#include "platform/pc/delivery.h"
#include "platform/pc/line_scripted.h"
#include "platform/pc/machine.h"

namespace platform {

namespace testing {

namespace {

// The scripted line behind COM `port`, or nullptr when none is attached.
pc::ScriptedLine* ScriptOf(int port) {
  pc::Com* com = pc::ComNumber(port);
  return com == nullptr ? nullptr : pc::ScriptedLineOf(*com);
}

// Changes one modem input and hands the UART the whole set again, so the other inputs keep their
// level: with CTS and DSR high (30h), dropping CTS passes 20h, and only CTS gets a delta bit.
void SetLine(int port, uint8_t line, bool high) {
  pc::ScriptedLine* script = ScriptOf(port);
  if (script == nullptr) return;
  script->lines = static_cast<uint8_t>(high ? script->lines | line : script->lines & ~line);
  pc::UartSetModemInputs(pc::ComNumber(port)->uart, script->lines);
}

}  // namespace

void AttachScriptedLine(int port) {
  // The hook is ensured before the port is looked up, so it is in place even when the port has no
  // COM.
  pc::EnsureServiceHook();
  if (pc::Com* com = pc::ComNumber(port)) pc::AttachScripted(*com);
}

void MakeUartAbsent(int port) {
  pc::Com* com = pc::ComNumber(port);
  if (com == nullptr) return;
  pc::CloseLine(*com);
  com->line.opened = true;  // opened, and nothing answered
}

void LineSend(int port, std::string_view bytes) {
  pc::Com* com = pc::ComNumber(port);
  pc::ScriptedLine* script = ScriptOf(port);
  // A script is found only through its COM, so past this check `com` is not null either.
  if (script == nullptr) return;
  // Paced, the first byte arrives one character time from now.
  if (script->paced && script->nextArrivalUs == 0 && pc::ScriptedConnected(*com)) {
    // Zero means no arrival is scheduled; a time already set is kept, so a second send does not
    // postpone the first byte. At divisor 12 with 8N1 a character takes about 1042 us, so a send
    // at 5 ms gives about 6042.
    script->nextArrivalUs = MonotonicMs() * 1000 + pc::UartCharacterMicros(com->uart);
  }
  // Where char is signed, the cast makes byte FFh enter as 255, not -1.
  for (char c : bytes) script->wire.push_back(static_cast<uint8_t>(c));
}

void LineSendBreak(int port) {
  // The break joins the same queue as the data, so it keeps its place between bytes sent before
  // and after it.
  if (pc::ScriptedLine* script = ScriptOf(port)) script->wire.push_back(pc::kScriptedBreak);
}

// Comes before LineSend in a test: that call schedules the first arrival only if the line is paced
// already.
void LineSetPaced(int port, bool paced) {
  if (pc::ScriptedLine* script = ScriptOf(port)) script->paced = paced;
}

std::string LineTake(int port) {
  pc::ScriptedLine* script = ScriptOf(port);
  if (script == nullptr) return {};
  std::string sent;
  // The swap leaves the script's record empty, so each call gives only what was sent since the
  // last one.
  sent.swap(script->sent);
  return sent;
}

void LineSetTransmitPaced(int port, bool paced) {
  if (pc::ScriptedLine* script = ScriptOf(port)) script->transmitPaced = paced;
}

void LineSetCts(int port, bool high) { SetLine(port, kMsrCts, high); }
void LineSetDsr(int port, bool high) { SetLine(port, kMsrDsr, high); }
void LineSetDcd(int port, bool high) { SetLine(port, kMsrDcd, high); }

void LineCloseFarEnd(int port) {
  if (pc::ScriptedLine* script = ScriptOf(port)) script->closing = true;
}

bool LineDtr(int port) {
  const pc::Com* com = pc::ComNumber(port);
  return com != nullptr && com->line.dtr;
}

bool LineRts(int port) {
  const pc::Com* com = pc::ComNumber(port);
  return com != nullptr && com->line.rts;
}

int LineHangUps(int port) {
  const pc::Com* com = pc::ComNumber(port);
  return com == nullptr ? 0 : com->line.hangUps;
}

// The stream receive half counts a read before making it, so reads that found nothing are
// included.
uint64_t LineHostReads(int port) {
  const pc::Com* com = pc::ComNumber(port);
  return com == nullptr ? 0 : com->line.hostReads;
}

uint64_t LineHostWrites(int port) {
  const pc::Com* com = pc::ComNumber(port);
  return com == nullptr ? 0 : com->line.hostWrites;
}

void DeliverInterruptsOnlyAtCall(uint32_t n) {
  pc::Machine& machine = pc::ThePc();
  machine.callsUntilDelivery = n;
  pc::Unsettle(machine);  // every call from here on counts
}

uint32_t InterruptsDeliveredWhileHeld() { return pc::ThePc().deliveredWhileHeld; }

uint32_t ServicePointShortcutsMissed() { return pc::ThePc().shortcuts.missed; }

uint64_t ServicePointRests() { return pc::ThePc().shortcuts.rests; }

bool AnyIrqInService() { return pc::ThePc().pic.isr != 0; }

}  // namespace testing

}  // namespace platform
