// Each menu choice works out its limit, asks for an amount within it and
// hands it to MoveMinutes, the one all-or-nothing move through the account
// file and the board's door file.
#include "door/deposit_withdraw.h"

#include <algorithm>
#include <limits>
#include <string>

#include "accounts/account_file.h"
#include "caller/caller_output.h"
#include "caller/line_input.h"
#include "caller/minutes_left.h"
#include "cmdlog/activity_log.h"
#include "door/bank_state.h"
#include "door/hours_window.h"
#include "host/door_info.h"
#include "host/event_limit.h"
#include "host/return_time.h"
#include "recbuf/record_file.h"
#include "util/strings.h"

namespace {

constexpr std::string_view kDepositPrompt = "Specify the number of minutes to deposit (ENTER = ";
constexpr std::string_view kWithdrawPrompt = "Specify the number of minutes to withdraw (ENTER = ";
constexpr int kAnswerMax = 10;
constexpr int32_t kMinutesKept = 5;

int32_t ClampLimit(int64_t limit) {
  return static_cast<int32_t>(std::clamp<int64_t>(limit, 0, kMoveMax));
}

int32_t ClampToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

void BoardRefused() {
  SendText("The board cannot take this change - nothing was changed.\r\n");
  LogLine(".   Board door file not writable - no change made");
}

void AccountRefused(uint16_t result) {
  if (AccountFileBusy(result)) {
    SendText("The bank is busy - nothing was changed.\r\n");
    LogLine(".   User file busy - no change made");
  } else {
    SendText("The bank cannot be reached - nothing was changed.\r\n");
    LogLine(".   User file not opened - no change made");
  }
}

// Moves `toAccount` minutes (positive for a deposit, negative for a
// withdrawal) into the account and as many out of the call, all or
// nothing: the balance, the account file, the door file, the time left and
// the log line, in this order; a step that fails takes back the ones
// before it. The limits keep the held balance within MaxBalance and 0; a
// move that the stored balance no longer allows (another node moved
// minutes since the lookup) changes nothing and shows the stored one, and
// so does one whose time left or line 16 would leave the signed 32-bit
// range.
void MoveMinutes(int32_t toAccount) {
  if (NameMarksFreeSlot(DoorInfo.userName)) {
    SendText("Sorry, a name that begins with ? cannot hold an account.\r\n");
    LogLine(".   Name begins with ? - no account made");
    return;
  }
  const int64_t timeAdjusted = int64_t{TimeAdjustSeconds} - int64_t{toAccount} * 60;
  if (timeAdjusted != ClampToInt32(timeAdjusted) || HostFileReady(DoorInfo.HostPath) != 0) {
    BoardRefused();
    return;
  }
  const int16_t change = static_cast<int16_t>(toAccount);
  const std::string minutes = NumberText(toAccount < 0 ? -toAccount : toAccount);
  CurrentAccount.Balance += toAccount;
  int32_t storedBalance = 0;
  const uint16_t stored = AdjustAccount(change, CurrentAccount.Name, &storedBalance, MaxBalance);
  if (stored == kStoredBalanceTooLow || stored == kStoredBalanceTooHigh) {
    // Another node moved minutes meanwhile: the caller sees what is there now.
    CurrentAccount.Balance = storedBalance;
    SendText("Your balance changed on another node - nothing was changed.\r\n");
    LogLine(".   Balance changed on another node - no change made");
    return;
  }
  if (stored != 0) {
    CurrentAccount.Balance -= toAccount;
    AccountRefused(stored);
    return;
  }
  if (ReturnTimeToHost(-toAccount, DoorInfo.HostPath) != 0) {
    if (AdjustAccountQuietly(static_cast<int16_t>(-change), CurrentAccount.Name) == 0) {
      CurrentAccount.Balance -= toAccount;
      BoardRefused();
    } else {
      // The account keeps the change, so the balance stays with it.
      LogLine(".   Account and board differ by " + minutes + " minutes");
      SendText("Please tell the sysop: the bank and the board differ by " + minutes +
               " minutes.\r\n");
    }
    return;
  }
  TimeAdjustSeconds = static_cast<int32_t>(timeAdjusted);
  LogLine((toAccount > 0 ? ".   Deposited " : ".   Withdrew ") + minutes + " minutes");
}

}  // namespace

int32_t DepositLimit(int32_t maxBalance, int32_t balance, uint16_t minutesLeft) {
  int64_t limit = int64_t{maxBalance} - balance;
  const int64_t spare = int64_t{minutesLeft} - kMinutesKept;
  if (spare < limit) limit = spare;
  return ClampLimit(limit);
}

int32_t AskAmount(std::string_view prompt, int32_t limit) {
  for (;;) {
    SendText("\r\n\r\n");
    SendText(std::string(prompt) + NumberText(limit) + ") : ");
    std::string answer;
    InputLine(answer, kAnswerMax, NumberText(limit));
    answer = TrimChar('B', ' ', answer);
    int32_t amount = 0;
    int failPos = 0;
    if (!ParseNumber(answer, amount, failPos)) {
      SendText("You did not enter a valid number!\r\n");
    } else if (amount > limit) {
      SendText("You specified too high a number!\r\n");
    } else {
      return amount;
    }
  }
}

void DepositTime() {
  LogLine(".   Deposit Requested");
  const int32_t limit = DepositLimit(MaxBalance, CurrentAccount.Balance, MinutesLeft());
  SendText("This board has set a maximum bank account limit at " + NumberText(MaxBalance) +
           " minutes." + "\r\n");
  SendText("You currently have " + NumberText(CurrentAccount.Balance) +
           " minutes stored on database");
  SendText("\r\n");
  SendText("You are able to store a maximum of " + NumberText(limit) + " minutes...");
  int32_t amount = 0;
  if (limit == 0) {
    if (MinutesLeft() <= kMinutesKept) {
      SendText("\r\n");
      SendText("You may not deposit all of your time;\r\n");
      SendText("You must keep at least 5 minutes.\r\n");
    }
    SendText("\r\n\r\n");
  } else {
    amount = AskAmount(kDepositPrompt, limit);
  }
  if (amount > 0) MoveMinutes(amount);
}

void WithdrawTime() {
  LogLine(".   Withdrawl Requested");
  if (!WithdrawalsAllowedNow()) {
    LogLine(".   Withdrawl rejected due to /F /T");
    SendText("\r\n");
    return;
  }
  UseHeapMemory();
  int32_t limit = CurrentAccount.Balance;
  // The event and the time left are read again for the lowered limit.
  if (int64_t{MinutesToNextEvent(DoorInfo.HostPath)} < int64_t{limit} + MinutesLeft()) {
    limit = ClampToInt32(int64_t{MinutesToNextEvent(DoorInfo.HostPath)} - MinutesLeft());
  }
  limit = ClampLimit(limit);
  SendText("You are able to withdraw a maximum of " + NumberText(limit) + " minutes...");
  int32_t amount = 0;
  if (limit == 0) {
    SendText("\r\n\r\n");
  } else {
    amount = AskAmount(kWithdrawPrompt, limit);
  }
  if (amount > 0) MoveMinutes(-amount);
}
