/*
 * Puts the menu before the caller and turns the next acceptable key into the choice that the menu
 * loop acts on. Balance, name and security level come from the shared account and door records, so
 * each showing reflects the last move of time. Keys are upper-cased before they are tested, echoed
 * and returned, so callers need to handle capitals only.
 */
#include "door/main_menu.h"

#include <string>

#include "caller/caller_output.h"
#include "caller/minutes_left.h"
#include "caller/wait_key.h"
#include "door/bank_state.h"
#include "door/hours_window.h"
#include "host/door_info.h"
#include "util/strings.h"

namespace {

constexpr int32_t kSysopLevel = 999;

bool Accepted(char key) {
  return key == '\r' || key == '1' || key == '2' || key == 'Q' ||
         (key == 'L' && DoorInfo.securityLevel == kSysopLevel);
}

}  // namespace

char ShowMainMenu() {
  SendText("\r\n");
  if (!WithdrawalsAllowedNow()) ShowWithdrawalWindow();
  SendText(DoorInfo.userName + " has " + NumberText(CurrentAccount.Balance) +
           " minutes saved in the bank..." + "\r\n");
  SendText("You have " + NumberText(MinutesLeft()) + " minutes left" + "\r\n");
  // Unlike the balance and the time left, the options may be cut short by a key typed ahead; the
  // key stays queued for WaitKey below.
  SendInterruptible("Select one of the following options:\r\n\r\n");
  SendInterruptible("     <1>  Deposit time into bank\r\n");
  SendInterruptible("     <2>  Withdraw time from the bank\r\n");
  SendInterruptible("\r\n");
  SendInterruptible("     <Q>  Quit - Return to BBS\r\n\r\n");
  SendText("Enter Option: ");
  char key = 0;
  // A refused key just leads to the next wait: "l1" at level 998 drops the L and returns 1.
  do {
    key = UpperText(std::string(1, static_cast<char>(WaitKey())))[0];
  } while (!Accepted(key));
  SendText(std::string(1, key) + "\r\n" + "\r\n" + "\r\n");
  return key;
}
