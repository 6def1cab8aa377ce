// Each menu choice works out its limit, asks for an amount within it and
// hands it to MoveMinutes (move_minutes.h), the one all-or-nothing move
// through the account file and the board's door file.
#include "door/deposit_withdraw.h"

#include <algorithm>
#include <limits>
#include <string>

#include "caller/caller_output.h"
#include "caller/line_input.h"
#include "caller/minutes_left.h"
#include "cmdlog/activity_log.h"
#include "door/bank_state.h"
#include "door/hours_window.h"
#include "door/move_minutes.h"
#include "host/door_info.h"
#include "host/event_limit.h"
#include "recbuf/record_file.h"
#include "util/strings.h"

namespace {

// Runs the caller's dialogue for deposits and withdrawals, bounding each amount before any minutes
// move. Both flows start from the balance held in CurrentAccount and the time left, and skip the
// question when the limit comes to 0. The sign passed to MoveMinutes carries the direction:
// positive deposits, negative withdraws.
constexpr std::string_view kDepositPrompt = "Specify the number of minutes to deposit (ENTER = ";
constexpr std::string_view kWithdrawPrompt = "Specify the number of minutes to withdraw (ENTER = ";
constexpr int kAnswerMax = 10;
constexpr int32_t kMinutesKept = 5;

// Takes 64 bits so that an out-of-range difference is cut to 0 or kMoveMax rather than wrapping.
int32_t ClampLimit(int64_t limit) {
  return static_cast<int32_t>(std::clamp<int64_t>(limit, 0, kMoveMax));
}

int32_t ClampToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

// Widened before subtracting, as a large negative balance would overflow 32 bits. With a maximum
// of 60, balance 0 and 30 minutes left, the spare 25 wins over 60; a balance of 70 gives -10,
// hence 0.
int32_t DepositLimit(int32_t maxBalance, int32_t balance, uint16_t minutesLeft) {
  int64_t limit = int64_t{maxBalance} - balance;
  const int64_t spare = int64_t{minutesLeft} - kMinutesKept;
  if (spare < limit) limit = spare;
  return ClampLimit(limit);
}

// ENTER works because the limit's text is handed to InputLine as the default answer. There is no
// lower bound here, so "-5" is returned and callers must drop it.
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
  // A zero limit has two causes, a full account or too little time; the advice about keeping
  // minutes is shown for the second.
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
  // A negative amount let through would act as a withdrawal, skipping the hours window and event
  // checks.
  if (amount > 0) MoveMinutes(amount);
}

void WithdrawTime() {
  LogLine(".   Withdrawl Requested");
  // Refuses before any limit is shown or amount asked.
  if (!WithdrawalsAllowedNow()) {
    LogLine(".   Withdrawl rejected due to /F /T");
    SendText("\r\n");
    return;
  }
  UseHeapMemory();
  int32_t limit = CurrentAccount.Balance;
  // The event and the time left are read again for the lowered limit.
  if (int64_t{MinutesToNextEvent(DoorInfo.HostPath)} < int64_t{limit} + MinutesLeft()) {
    // With the event in 50 minutes, 40 left and a balance of 30, 50 is below 70, so the limit
    // drops to 10.
    limit = ClampToInt32(int64_t{MinutesToNextEvent(DoorInfo.HostPath)} - MinutesLeft());
  }
  // An event due before the time left runs out gives a negative limit: 20 - 100 = -80 becomes 0.
  limit = ClampLimit(limit);
  SendText("You are able to withdraw a maximum of " + NumberText(limit) + " minutes...");
  int32_t amount = 0;
  if (limit == 0) {
    SendText("\r\n\r\n");
  } else {
    amount = AskAmount(kWithdrawPrompt, limit);
  }
  // Typing "-5" would otherwise turn into a deposit of 5 that DepositLimit never checked.
  if (amount > 0) MoveMinutes(-amount);
}
