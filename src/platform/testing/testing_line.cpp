// Scripted far ends for tests (testing_line.h): the steps of each line's
// ScriptedLine record, and the simulated PC's checks that tests read.
#include "platform/testing_line.h"

#include <string>

#include "platform/clock.h"
#include "platform/pc/delivery.h"
#include "platform/pc/machine.h"
#include "platform/wait.h"

namespace platform {

namespace pc {

namespace {

constexpr int kBreak = 256;  // a break on the wire, among the bytes

uint64_t CeilMs(uint64_t micros) { return (micros + 999) / 1000; }

// The scripted line of COM `port`, or nullptr when none is attached.
Com* ScriptedCom(int port) {
  Com* com = ComNumber(port);
  if (com == nullptr || com->line.kind != LineKind::kScripted) return nullptr;
  return com;
}

bool Transmit(Com& com, ScriptedLine& script, uint64_t now, bool stepping) {
  Uart16450& uart = com.uart;
  const uint64_t run = ThePc().serviceRuns;
  const bool timed = script.transmitPaced;
  if (uart.shifting && (!timed || (stepping && now >= script.shiftEndsUs))) {
    script.sent.push_back(static_cast<char>(uart.tsr));
    UartEndShift(uart);
    script.lastEndUs = script.shiftEndsUs;
    script.lastEndRun = run;
  }
  if (UartTransmitWaiting(uart) && !uart.shifting) {
    const uint8_t byte = UartStartShift(uart);
    if (!com.line.programmed) {
      UartEndShift(uart);  // not connected yet: dropped
    } else if (!script.transmitPaced) {
      script.sent.push_back(static_cast<char>(byte));
      UartEndShift(uart);
    } else {
      // Back to back with the byte before when THR was refilled in the
      // same service point (by the transmit interrupt), else from now.
      const bool backToBack = script.lastEndRun == run && script.lastEndUs != 0;
      script.shiftEndsUs = (backToBack ? script.lastEndUs : now) + UartCharacterMicros(uart);
    }
  }
  if (!uart.shifting || !script.transmitPaced) return false;
  if (script.shiftEndsUs <= now) return true;
  WakeBy(CeilMs(script.shiftEndsUs));
  return false;
}

void Arrive(Uart16450& uart, int entry) {
  if (entry == kBreak) {
    UartReceiveBreak(uart);
  } else {
    UartReceive(uart, static_cast<uint8_t>(entry));
  }
}

bool Connected(const Com& com) { return com.line.programmed && (com.uart.ier & kIerReceived); }

bool Receive(Com& com, ScriptedLine& script, uint64_t now, bool stepping) {
  Uart16450& uart = com.uart;
  const bool connected = Connected(com);
  bool more = false;
  if (!connected || script.wire.empty()) {
    script.nextArrivalUs = 0;
  } else if (!script.paced) {
    if (!UartReceiverFull(uart)) {
      Arrive(uart, script.wire.front());
      script.wire.pop_front();
    }
  } else {
    const uint64_t character = UartCharacterMicros(uart);
    if (script.nextArrivalUs == 0) script.nextArrivalUs = now + character;
    if (stepping && script.nextArrivalUs <= now) {
      Arrive(uart, script.wire.front());
      script.wire.pop_front();
      script.nextArrivalUs += character;
    }
    if (script.wire.empty()) {
      script.nextArrivalUs = 0;
    } else if (script.nextArrivalUs <= now) {
      more = true;
    } else {
      WakeBy(CeilMs(script.nextArrivalUs));
    }
  }
  if (script.closing && script.wire.empty() && !UartReceiverFull(uart)) {
    script.closing = false;
    script.lines &= static_cast<uint8_t>(~kMsrDcd);
    UartSetModemInputs(uart, script.lines);
  }
  return more;
}

}  // namespace

// Paced lines move on in time only at the service point's own steps, not
// in the runs nested in a handler: a handler that reads RBR meets the next
// byte at the next step, as a CPU far faster than the line would.
bool ScriptedPump(Com& com) {
  ScriptedLine& script = com.line.scripted;
  const uint64_t now = MonotonicMs() * 1000;
  const bool stepping = ThePc().handlerDepth == 0;
  const bool moreOut = Transmit(com, script, now, stepping);
  const bool moreIn = Receive(com, script, now, stepping);
  return moreOut || moreIn;
}

}  // namespace pc

namespace testing {

namespace {

void SetLine(int port, uint8_t line, bool high) {
  pc::Com* com = pc::ScriptedCom(port);
  if (com == nullptr) return;
  pc::ScriptedLine& script = com->line.scripted;
  script.lines = static_cast<uint8_t>(high ? script.lines | line : script.lines & ~line);
  pc::UartSetModemInputs(com->uart, script.lines);
}

}  // namespace

void AttachScriptedLine(int port) {
  pc::EnsureServiceHook();
  pc::Com* com = pc::ComNumber(port);
  if (com == nullptr) return;
  pc::CloseLine(*com);
  com->line.kind = pc::LineKind::kScripted;
  pc::ScriptedLine& script = com->line.scripted;
  script = pc::ScriptedLine{};
  pc::UartInitModemInputs(com->uart, script.lines);
}

void MakeUartAbsent(int port) {
  pc::Com* com = pc::ComNumber(port);
  if (com == nullptr) return;
  pc::CloseLine(*com);
  com->line.kind = pc::LineKind::kAbsent;
}

void LineSend(int port, std::string_view bytes) {
  pc::Com* com = pc::ScriptedCom(port);
  if (com == nullptr) return;
  pc::ScriptedLine& script = com->line.scripted;
  // Paced, the first byte arrives one character time from now.
  if (script.paced && script.nextArrivalUs == 0 && pc::Connected(*com)) {
    script.nextArrivalUs = MonotonicMs() * 1000 + pc::UartCharacterMicros(com->uart);
  }
  for (char c : bytes) script.wire.push_back(static_cast<uint8_t>(c));
}

void LineSendBreak(int port) {
  pc::Com* com = pc::ScriptedCom(port);
  if (com != nullptr) com->line.scripted.wire.push_back(pc::kBreak);
}

void LineSetPaced(int port, bool paced) {
  if (pc::Com* com = pc::ScriptedCom(port)) com->line.scripted.paced = paced;
}

std::string LineTake(int port) {
  pc::Com* com = pc::ScriptedCom(port);
  if (com == nullptr) return {};
  std::string sent;
  sent.swap(com->line.scripted.sent);
  return sent;
}

void LineSetTransmitPaced(int port, bool paced) {
  if (pc::Com* com = pc::ScriptedCom(port)) com->line.scripted.transmitPaced = paced;
}

void LineSetCts(int port, bool high) { SetLine(port, kMsrCts, high); }
void LineSetDsr(int port, bool high) { SetLine(port, kMsrDsr, high); }
void LineSetDcd(int port, bool high) { SetLine(port, kMsrDcd, high); }

void LineCloseFarEnd(int port) {
  if (pc::Com* com = pc::ScriptedCom(port)) com->line.scripted.closing = true;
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

uint64_t LineHostReads(int port) {
  const pc::Com* com = pc::ComNumber(port);
  return com == nullptr ? 0 : com->line.stream.reads;
}

uint64_t LineHostWrites(int port) {
  const pc::Com* com = pc::ComNumber(port);
  return com == nullptr ? 0 : com->line.stream.writes;
}

void DeliverInterruptsOnlyAtCall(uint32_t n) { pc::ThePc().callsUntilDelivery = n; }

uint32_t InterruptsDeliveredWhileHeld() { return pc::ThePc().deliveredWhileHeld; }

bool AnyIrqInService() { return pc::ThePc().pic.isr != 0; }

}  // namespace testing

}  // namespace platform
