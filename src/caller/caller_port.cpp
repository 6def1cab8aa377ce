// The caller I/O start-up and exit step, OpenCallerPort, CloseCallerPort
// and the signal actions.
#include "caller/caller_port.h"

#include <string>

#include "caller/caller_output.h"
#include "caller/caller_state.h"
#include "caller/minutes_left.h"
#include "caller/port_in_use.h"
#include "caller/status_line.h"
#include "cmdlog/activity_log.h"
#include "cmdlog/command_line.h"
#include "fileio/open_retrying.h"
#include "host/door_info.h"
#include "platform/program_exit.h"
#include "platform/wait.h"
#include "serial/serial.h"
#include "util/io_result.h"
#include "util/local_screen.h"
#include "util/strings.h"

namespace {

void CloseConsoleFile() {
  if (ConsoleFile.mode != TextMode::kClosed) CloseText(ConsoleFile);
}

void SetCallerPortOptions(SerialPort& p) {
  p.RxSize = kCallerRingSize;
  p.TxSize = kCallerRingSize;
  p.ObeyXonXoff = true;
  p.SendXonXoff = true;
  p.PassXonXoff = false;
  if (!DoorInfo.dteLocked) {
    p.CtsFlow = true;
    p.DtrFlow = true;
    p.RtsFlow = true;
  }
}

// A file another node holds is not worth waiting for once the caller has
// gone: the step goes on, and its next output ends the door.
bool CallerLineGone() {
  const uint16_t port = CallerPortInUse();
  return port != 0 && !CallerCarrier(port);
}

[[noreturn]] void PortOpenFailed(uint16_t port) {
  ShowLocalLine("Port failed the open - 001");
  ShowLocalLine("Port open error: " + NumberText(PortOpenError));
  ShowLocalLine("Portnumber is " + NumberText(port));
  ShowLocalLine("Aborting program...");
  platform::NoteEnding("the port did not open (error " + NumberText(PortOpenError) + ")");
  platform::EndProgram(0);
}

// A line that could not run at the speed asked for runs at the nearest one
// it takes; the sysop is told on the screen and in the log.
void NoteSpeedNotTaken(uint16_t port) {
  uint32_t wanted = 0;
  uint32_t running = 0;
  if (!platform::LineSpeedDiffers(PortTable[port].Base, wanted, running)) return;
  const std::string text = "Port speed " + NumberText(static_cast<int32_t>(wanted)) +
                           " not taken by the line - running at " + NumberText(static_cast<int32_t>(running));
  ShowLocalLine(text);
  LogLine(".   " + text);
}

}  // namespace

void InitCallerIO() {
  CallerIo = CallerIoState{};
  OutputInterrupted = false;
  TimeAdjustSeconds = 0;
  StatusLabel.clear();
  StatusTitle.clear();
  AssignSharedText(ConsoleFile, "CON");
  RewriteText(ConsoleFile);
  TakeIOResult();  // CON always opens; nothing is left pending for others
  platform::AddExitStep(CloseConsoleFile);
  platform::SetStopAction(StopDoor);
  platform::SetHangUpAction(HostHungUp);
  SetRetryCutShort(CallerLineGone);
}

void OpenCallerPort() {
  const uint16_t port = DoorInfo.comPort;
  if (port >= 1 && port <= kPortCount) SetCallerPortOptions(PortTable[port]);
  if (port == 0) {
    if (SwitchPresent("/DEBUG")) ShowLocalLine("Port not opened - a local connection is made");
    return;
  }
  const int32_t speed = DoorInfo.dteLocked ? DoorInfo.baudRate : DoorInfo.maxBaud;
  if (!OpenPort(port, speed, 8, 1, 'N')) PortOpenFailed(port);
  NoteSpeedNotTaken(port);
}

void CloseCallerPort() {
  const uint16_t port = CallerPortInUse();
  if (port != 0) ClosePortKeepDtr(port);
}

void StopDoor() {
  platform::NoteEnding("stopped by signal " + std::to_string(platform::LastStopSignal()));
  platform::EndProgram(0);
}

void HostHungUp() {
  platform::NoteEnding("hang-up (SIGHUP)");
  if (CallerPortInUse() == 0) platform::EndProgram(0);
  CallerIo.carrierDropped = true;
}
