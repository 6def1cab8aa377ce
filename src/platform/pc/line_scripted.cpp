// The scripted backend: a test's far end (line_scripted.h), one record
// for each COM port.
#include "platform/pc/line_scripted.h"

#include <array>

#include "platform/clock.h"
#include "platform/pc/machine.h"
#include "platform/wait.h"

namespace platform::pc {

namespace {

// Plays the far end from memory: Transmit moves bytes from the UART into `sent`, and Receive moves
// entries from `wire` into the UART. Each direction is either immediate or timed by the test
// clock, and Pump runs both with one reading of that clock. Timed bytes complete only when no
// handler is running.
std::array<ScriptedLine, 4> Scripted;

ScriptedLine& ScriptedOf(const Com& com) { return *static_cast<ScriptedLine*>(com.line.context); }

// Rounds up, so a wake never comes before the byte is due: 1041 us gives 2 ms, where rounding down
// would wake at 1 ms with nothing to do.
uint64_t CeilMs(uint64_t micros) { return (micros + 999) / 1000; }

bool Transmit(Com& com, ScriptedLine& script, uint64_t now, bool stepping) {
  Uart16450& uart = com.uart;
  const uint64_t run = ThePc().serviceRuns;
  const bool timed = script.transmitPaced;
  if (uart.shifting && (!timed || (stepping && now >= script.shiftEndsUs))) {
    script.sent.push_back(static_cast<char>(uart.tsr));
    UartEndShift(uart);
    // The due time is kept, not the time it was noticed, so a late service point does not stretch
    // the line's timing.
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
      // With 1041 us characters, a byte due at 1041 but seen at 2000 puts the end of its successor
      // at 2082, not 3041.
      script.shiftEndsUs = (backToBack ? script.lastEndUs : now) + UartCharacterMicros(uart);
    }
  }
  if (!uart.shifting || !script.transmitPaced) return false;
  // Already due, perhaps because this run is nested in a handler and may not step: ask for another
  // pump, not a wake in the past.
  if (script.shiftEndsUs <= now) return true;
  WakeBy(CeilMs(script.shiftEndsUs));
  return false;
}

void Arrive(Uart16450& uart, int entry) {
  if (entry == kScriptedBreak) {
    UartReceiveBreak(uart);
  } else {
    UartReceive(uart, static_cast<uint8_t>(entry));
  }
}

bool Receive(Com& com, ScriptedLine& script, uint64_t now, bool stepping) {
  Uart16450& uart = com.uart;
  const bool connected = ScriptedConnected(com);
  bool more = false;
  if (!connected || script.wire.empty()) {
    // Zero means untimed, so the next entry waits a full character from when it is first seen and
    // does not inherit an old due time.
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
      // Counted from the due time, one entry a call. With 1041 us characters timed from 0 and the
      // clock now at 3000, entries due at 1041 and 2082 arrive on successive pumps; the third, due
      // at 3123, asks for a wake at 4 ms.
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
  // Waiting for RBR to be read as well lets the program take the last byte before it sees carrier
  // drop. CTS and DSR keep their state.
  if (script.closing && script.wire.empty() && !UartReceiverFull(uart)) {
    script.closing = false;
    script.lines &= static_cast<uint8_t>(~kMsrDcd);
    UartSetModemInputs(uart, script.lines);
  }
  return more;
}

bool Pump(Com& com) {
  ScriptedLine& script = ScriptedOf(com);
  const uint64_t now = MonotonicMs() * 1000;
  const bool stepping = ThePc().handlerDepth == 0;
  const bool moreOut = Transmit(com, script, now, stepping);
  // Both results are taken before they are combined; a direct || would skip Receive whenever
  // Transmit had more to do.
  const bool moreIn = Receive(com, script, now, stepping);
  return moreOut || moreIn;
}

void Close(Com& com) { ScriptedOf(com) = ScriptedLine{}; }

constexpr LineBackend kScriptedLine = {
    .pump = &Pump,
    .lineControl = nullptr,
    .modemOutputs = nullptr,
    .hangUp = nullptr,
    .lookAtModemInputs = nullptr,
    .flush = nullptr,
    .watch = nullptr,
    .ready = nullptr,
    .quietUntil = nullptr,  // it moves by the test clock: never quiet
    .close = &Close,
};

}  // namespace

bool ScriptedConnected(const Com& com) { return com.line.programmed && (com.uart.ier & kIerReceived); }

void AttachScripted(Com& com) {
  ScriptedLine& script = Scripted[com.number - 1];
  AttachLine(com, kScriptedLine, &script);  // whatever was there is closed first
  // Cleared after AttachLine, whose close of an old line may use this record, and before its
  // default modem lines are given to the UART.
  script = ScriptedLine{};
  UartInitModemInputs(com.uart, script.lines);
}

ScriptedLine* ScriptedLineOf(Com& com) {
  // The backend is compared first because another backend's context points to a different type.
  return com.line.backend == &kScriptedLine ? &ScriptedOf(com) : nullptr;
}

}  // namespace platform::pc
