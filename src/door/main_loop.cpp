// The call's steps, a function each (the switches, the greeting, the
// account lookup, the menu loop), in the order RunCall takes them once
// StartModules has started every module.
#include "door/main_loop.h"

#include <string>

#include "accounts/account_file.h"
#include "accounts/account_listing.h"
#include "caller/caller_output.h"
#include "caller/caller_port.h"
#include "caller/minutes_left.h"
#include "caller/status_line.h"
#include "cmdlog/activity_log.h"
#include "cmdlog/command_line.h"
#include "door/bank_state.h"
#include "door/deposit_withdraw.h"
#include "door/door_usage.h"
#include "door/main_menu.h"
#include "door/move_minutes.h"
#include "host/board_checks.h"
#include "host/door_info.h"
#include "host/return_time.h"
#include "platform/program_exit.h"
#include "recbuf/library_report.h"
#include "serial/serial_port.h"
#include "serial/serial_start.h"
#include "util/clock_text.h"
#include "util/keyboard.h"
#include "util/screen.h"
#include "util/strings.h"

namespace {

// A /M value of 0 or below leaves MaxBalance as it was, so RunCall must set the default before it
// calls this. The status texts need DoorInfo.userName, which LoadDoorInfo has filled by then.
void ApplySwitches() {
  const int32_t m = SwitchValue("/M");
  if (m > 0) MaxBalance = m;
  if (!SwitchPresent("/NOLABELS")) {
    StatusLabel = CutText(" " + DoorInfo.userName + " ", kStatusTextMax);
    StatusTitle = " VORTAN Door from Rolf Kestrel ";
  }
}

void Greet() {
  SendText("\r\n");
  SendText(std::string(kDoorVersionLine) + "\r\n");
  SendText("Checking to see if " + DoorInfo.userName + " has any time deposited ..." + "\r\n");
}

void FindAccount() {
  CurrentAccount = LookupAccount(DoorInfo.userName);
  // An empty Name in the record that LookupAccount returns marks a caller without an account, who
  // gets the welcome text.
  if (CurrentAccount.Name.empty()) {
    SendText("\r\n");
    SendText("Welcome to VORTAN - we note you have no account with us...\r\n");
    SendText("\r\n");
  }
  // Set after the test above, and for old and new callers alike: MoveMinutes plans its account
  // change under CurrentAccount.Name, so a newcomer's first deposit needs it too.
  CurrentAccount.Name = CutText(DoorInfo.userName, kAccountNameMax);
  LogLine(".   " + NumberText(CurrentAccount.Balance) + " minutes stored on database");
}

// Only Q leaves the loop, so RunCall can log "Option Q selected" right after it. L needs no check
// of the security level here, because ShowMainMenu returns it to level 999 only.
void MenuLoop() {
  for (;;) {
    switch (ShowMainMenu()) {
      case 'Q':
        return;
      case 'L':
        ListAccounts();
        break;
      case '1':
        DepositTime();
        break;
      case '2':
        WithdrawTime();
        break;
      default:  // ENTER: the menu again
        break;
    }
  }
}

}  // namespace

void StartModules() {
  InitKeyboard();
  InitVideo();
  InitCommandLine();
  SetUpLog();
  InitScreenReading();
  InitSerial();
  InitCallerIO();
  LoadDoorInfo();
  // Needs the node number and the name, so it has to follow LoadDoorInfo.
  SetLogCaller(DoorInfo.nodeNumber, DoorInfo.userName);
  StartCallTime();
  InitRecordLibrary();
  InitMoves();
}

void RunCall() {
  MaxBalance = kDefaultMaxBalance;
  ApplySwitches();
  LogLine(DoorInfo.userName + " began VORTAN with " + NumberText(MinutesLeft()) +
          " minutes left at " + TimeText24());
  OpenCallerPort();
  Greet();
  CheckHostFiles(DoorInfo.HostPath);
  SendText("\r\n");
  // The path is emptied only after CheckHostFiles has used it; from here on HoldBoardDirectory and
  // the moves' ClaimDoorFile get the empty one.
  if (SwitchPresent("/L")) DoorInfo.HostPath.clear();
  HoldBoardDirectory(DoorInfo.HostPath);
  // Runs before FindAccount, because settling can change the stored balance: if an unfinished
  // deposit of 10 left 40 stored and is undone, the lookup must read 30, not 40.
  SettleNodeMove();
  FindAccount();
  MenuLoop();
  LogLine(".   Option Q selected with " + NumberText(MinutesLeft()) + " minutes left");
  SendText("One second please...\r\n");
  platform::NoteEnding("quit");
  CloseCallerPort();
  platform::EndProgram(0);
}

void DoorMain() {
  StartModules();
  RunCall();
}
